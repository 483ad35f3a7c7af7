#pragma once
// The content of KXBegainWindow: an animated launch picture while the user is
// signed in again with the stored token and the start-up data is fetched;
// 4 s after it is shown its window goes and the main window opens. Nothing in
// the program opens it.

#include <QWidget>
#include <memory>

class KXHTTPBUSINESS;
class QLabel;

class KXBegainViewController : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kChangeMs = 4000;

    explicit KXBegainViewController(QWidget* parent = nullptr);
    ~KXBegainViewController() override;

    QLabel* imageView() const { return m_imageView; }
    void viewDidLoad();
    void viewDidAppear();
    void changeKeyWindow();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* m_imageView = nullptr;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    bool m_appeared = false;
    bool m_changed = false;
};
