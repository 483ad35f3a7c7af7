#pragma once
// The main window's side of buying: when the user goes to their orders
// ("buyCartsGoToOrder") the cart pages give way to the personal centre; a
// click on a cart button sends a red dot flying towards the navigation
// ("cellBuyCartsClick"); and a badge counts the unpaid orders, asked for every
// five minutes while the countdown lasts and an order may still be unpaid
// ("my_orderClick"). Main thread only; every delay and answer is bound to this
// object.

#include "Home/HomeBackground/KXHomeBackgroundHost.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class KXHTTPBUSINESS;
class QLabel;
class QVariantAnimation;
struct KXNotification;

class KXUnpaidOrders : public QObject {
    Q_OBJECT
  public:
    static inline const QString kGoToOrderNotification = QStringLiteral("buyCartsGoToOrder");
    static inline const QString kCartClickNotification = QStringLiteral("cellBuyCartsClick");
    // The object the order view sends after an order was submitted. It travels
    // as the text under kObjectKey in the notification's payload.
    static inline const QString kOrderSubmitted = QStringLiteral("scac");
    static inline const QString kObjectKey = QStringLiteral("object");
    static constexpr int kGoToOrderDelayMs = 5000;
    static constexpr int kPollDelayMs = 300 * 1000;
    static constexpr int kDotFlightMs = 500;
    static constexpr int kNoUnpaidOrders = 9999;

    explicit KXUnpaidOrders(KXHomeBackgroundHost& host, QObject* parent = nullptr);
    // Ends the polling (the countdown is process-wide).
    ~KXUnpaidOrders() override;

    // Observes "buyCartsGoToOrder" and "cellBuyCartsClick" for as long as this object lives.
    void observeNotifications();
    // The notification's object: its payload's text under kObjectKey, or
    // "object" for any sender object; empty for none.
    static QString objectOf(const KXNotification& notification);

    // object: empty for none, "scac" after an order was submitted.
    void buyCartsGoToOrder(const QString& object);
    void cellBuyCartsClick();

    // The unpaid-orders badge.
    void checkMyOrderState();
    void askMyOrderState();
    // How many more polls are due; polling stops once it is 0 or below.
    static int orderCountdown() { return s_countdown; }
    static void setOrderCountdown(int polls) { s_countdown = polls; }
    // The badge, made on first use as a hidden child of the controller's view;
    // where it sits is the window's choice.
    QLabel* orderNumLabel();
    // The flying dot while it is on screen.
    QWidget* roView() const { return m_roView; }

    // Kept for the window's callers; they change nothing.
    void upDateBuyCartState() {}
    void tempCheckOrder() {}

  private:
    void replaceCartByPersonalCenter();

    KXHomeBackgroundHost& m_host;
    QPointer<QLabel> m_orderNumLabel;
    QPointer<QWidget> m_roView;
    QPointer<QVariantAnimation> m_flight;
    int m_cursorOverrides = 0;  // resize cursors set by flights not yet ended
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    static inline int s_countdown = 0;  // main thread
};
