#pragma once
// The plain view controller the application template left behind: loading its
// view and taking a represented object do no more than a view does.

#include <QVariant>
#include <QWidget>

class ViewController : public QWidget {
    Q_OBJECT
  public:
    explicit ViewController(QWidget* parent = nullptr) : QWidget(parent) { viewDidLoad(); }

    void viewDidLoad() {}
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }

  private:
    QVariant m_representedObject;
};
