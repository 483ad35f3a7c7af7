#pragma once
// The dark company badge of the account pages: the whole company name at 10
// points on a horizontal gradient with round ends. Its width follows the
// name (plus 68) while that stays below 230; a longer name keeps the width
// the badge had. A press reports the badge.

#include <QWidget>

class QLabel;

class KXCompanyBadge : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 18;

    // trailingSpace: room kept at the right end for a control of the page's own.
    explicit KXCompanyBadge(int trailingSpace, QWidget* parent = nullptr);

    void setCompanyName(const QString& name);
    int badgeWidth() const { return m_badgeWidth; }
    QLabel* nameLabel() const { return m_nameLabel; }

  Q_SIGNALS:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QLabel* m_nameLabel = nullptr;
    int m_trailingSpace = 0;
    int m_badgeWidth = 68;
};
