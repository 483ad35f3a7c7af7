#pragma once
// A row of the sort popover: its title, in the theme's selected colour when it
// is the order in force.

#include <QWidget>

class QLabel;

class KXCustomPopoverCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXCustomPopoverCell(QWidget* parent = nullptr);

    QString titleString() const { return m_titleString; }
    void setTitleString(const QString& title);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    QLabel* showTF() const { return m_showTF; }

  private:
    void setTextColor(const QColor& colour);

    QLabel* m_showTF;
    QString m_titleString;
    bool m_isSelected = false;
};
