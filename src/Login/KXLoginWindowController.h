#pragma once
// The login window: a small window above normal windows whose content is the
// login view (KXLoginViewController). Openers create one with a login kind,
// show it in front and centred; the close button closes it and the login view
// goes with it; a successful sign-in orders it out (it is then deleted).

#include <QPointer>
#include <QWidget>

class KXLoginViewController;

class KXLoginWindowController : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 520;
    static constexpr int kQQWidth = 830;
    static constexpr int kQQHeight = 630;

    explicit KXLoginWindowController(int loginType = 0, QWidget* parent = nullptr);
    ~KXLoginWindowController() override;

    // Creates a login window of the kind, orders it to the front and centres it.
    static KXLoginWindowController* showLoginWindow(int loginType);
    // The open login window whose content is a login view, if any.
    static KXLoginWindowController* openLoginWindow();

    int loginType() const { return m_loginType; }
    // Not used by the program; kept with the window for openers that label it.
    QString from() const { return m_from; }
    void setFrom(const QString& from) { m_from = from; }
    KXLoginViewController* contentViewController() const;

    void windowDidLoad();
    void center();
    // Above other windows (the normal level of the login window), or a normal window.
    void setFloating(bool floating);

    // Orders the window that holds view out: a login window goes away for good.
    static void orderOutWindowOf(QWidget* view);
    // Moves the window to the QQ size: 60 points to the right, same bottom edge,
    // in 0.5 s; done runs when the move has ended.
    static void growForQQ(QWidget* window, std::function<void()> done);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    int m_loginType = 0;
    QString m_from;
    QPointer<KXLoginViewController> m_content;
};
