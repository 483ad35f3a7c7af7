#pragma once
// Tool tips and What's This texts drawn as typed. The toolkit reads a tip that
// looks like markup as rich text: a name from the service or a font file such
// as <img src="file:///dev/zero"> made the tip read that file (memory ran out,
// a FIFO hung the main thread), and <b> or <a> were drawn as such. One filter
// of the application shows every widget's tip and What's This text as plain
// text, line breaks kept, so a tip set anywhere later is safe as well. Main
// thread only.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

class PlainToolTips : public QObject {
  public:
    // Puts the filter on the application; once is enough, later calls change nothing.
    static void install();

    // Shows text as a tool tip, drawn as typed (QToolTip::showText reads markup).
    static void showText(const QPoint& globalPos, const QString& text, QWidget* widget = nullptr,
                         const QRect& rect = {}, int msecShowTime = -1);
    // Markup that draws text as typed, its spaces and line breaks kept.
    static QString markupOf(const QString& text);

    // The widget handles its own ToolTip events and shows its tip through showText.
    static void placedByWidget(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PlainToolTips() = default;
};
