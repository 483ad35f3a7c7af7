#pragma once
// Labels of the purchase pages whose parts differ in colour, size or strike:
// the text and its runs, drawn as rich text, kept readable for checks.

#include <QColor>
#include <QList>
#include <QString>

class QLabel;

struct KXStyledRun {
    int start = 0;
    int length = 0;
    QColor colour;      // invalid: the label's own
    int pixelSize = 0;  // 0: the label's own
    bool strikeOut = false;
};

struct KXStyledText {
    QString text;
    QList<KXStyledRun> runs;

    KXStyledText& run(int start, int length, const QColor& colour, int pixelSize = 0);
    KXStyledText& struckThrough();
    // The run covering a character, or a default run.
    KXStyledRun at(int index) const;
    QString toHtml() const;
    // Shows it on the label (rich text) and keeps it on the label for checks.
    void applyTo(QLabel* label) const;
    // What applyTo left on a label (plain text set directly gives a run-less text).
    static KXStyledText of(const QLabel* label);
};

// Plain text on a label that may have shown styled text before.
void setPlainText(QLabel* label, const QString& text);

class KXBaseButton;
class QWidget;

namespace KXSaleLook {
inline const QColor accent{238, 84, 84};
inline const QColor line{238, 238, 238};
// A label in the system font of that size and colour.
QLabel* label(QWidget* parent, int size, const QColor& colour, const QString& text = {});
// A small white caption on the accent colour.
QLabel* badge(QWidget* parent, const QString& text);
// The red button of the purchase pages: white centred title on the accent colour.
KXBaseButton* accentButton(QWidget* parent, const QString& title, int cornerRadius);
// A plain text button (back, manage...).
KXBaseButton* textButton(QWidget* parent, const QString& title, const QColor& colour);
}  // namespace KXSaleLook

#include <QWidget>

// The bottom bar of the purchase pages: white, with a 1-point line along its top edge.
class KXSaleBottomBar : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
