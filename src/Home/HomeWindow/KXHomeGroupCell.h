#pragma once
// One row of the column's folder and followed-collection tables: a title on
// the column's dark ground, drawn light on a translucent white band while the
// row is the highlighted one. Fixed colours: the column looks the same by day
// and by night. Main thread only.

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

class KXHomeGroupCell : public QWidget {
    Q_OBJECT
  public:
    static inline const QColor kTitleColour{171, 171, 171};
    static inline const QColor kBackground{47, 47, 49};
    static inline const QColor kSelectedTitleColour{Qt::white};
    static inline const QColor kSelectedBackground{255, 255, 255, 51};  // white at 0.2
    static constexpr int kLeftInset = 7;
    static constexpr int kRightInset = 10;

    explicit KXHomeGroupCell(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // Made on first use, showing "疾风知劲草" until a title is set.
    QLabel* titleLabel();
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    QColor background() const { return m_background; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void layOutLabel();

    QString m_title;
    QLabel* m_titleLabel = nullptr;
    bool m_selected = false;
    QColor m_background = kBackground;
};
