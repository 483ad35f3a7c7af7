#pragma once
// The WeChat QR login state that every login view shares: the poll budget (how
// many status checks the code on show may still make; 300 for a fresh code, 0
// once polling has stopped) and the WeChat requests under way. A status
// request is sent only while nothing else is under way: checks that fall due
// meanwhile are folded into one request sent when the last answer is in. A
// confirmation signs in once: answers that arrive after the budget reached 0
// are dropped. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

class KXHTTPBUSINESS;
class KXLoginViewController;

class KXWechatLoginPoll : public QObject {
    Q_OBJECT
  public:
    static constexpr int kFreshBudget = 300;

    static KXWechatLoginPoll& shared();

    int budget() const { return m_budget; }
    void setBudget(int budget) { m_budget = budget; }
    int requestsUnderWay() const { return m_underWay; }
    // Status requests sent since the process started (tests).
    int statusRequestsSent() const { return m_statusSent; }

    // Asks for a new code for page; the answer goes to page->applyCode when it is
    // still the page's latest request.
    void requestCode(KXLoginViewController* page, quint64 requestId);
    // A status check of page wants an answer for the page's ticket.
    void requestStatus(KXLoginViewController* page);

  private:
    KXWechatLoginPoll();
    ~KXWechatLoginPoll() override;
    void sendStatus(KXLoginViewController* page);
    void leave();
    KXHTTPBUSINESS& business();

    int m_budget = 0;
    int m_underWay = 0;
    int m_statusSent = 0;
    QPointer<KXLoginViewController> m_waiting;  // a check that fell due while a request was under way
    std::unique_ptr<KXHTTPBUSINESS> m_business;
};
