#pragma once
// One row of the personal centre's service list: icon, title, an optional
// subtitle (which takes the arrow's place) and a marker line shown on hover
// when there is a subtitle. A press anywhere in the row runs its action.

#include <QWidget>
#include <functional>

class QLabel;
class KXBaseButton;

class KXPersonalCenterManageCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 46;

    KXPersonalCenterManageCell(const QString& title, const QString& subTitle, const QString& icon,
                               std::function<void()> action, QWidget* parent = nullptr);

    QLabel* iconImg() const { return m_iconImg; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subLabel() const { return m_subLabel; }
    KXBaseButton* rightArrow() const { return m_rightArrow; }
    QWidget* lineView() const { return m_lineView; }
    QString iconName() const { return m_icon; }

    void arrowBtnClick();
    void mouseEntered();
    void mouseExited();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QLabel* m_iconImg = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subLabel = nullptr;
    KXBaseButton* m_rightArrow = nullptr;
    QWidget* m_lineView = nullptr;
    QString m_icon;
    std::function<void()> m_action;
};
