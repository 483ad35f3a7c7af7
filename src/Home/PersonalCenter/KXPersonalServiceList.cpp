/*
 * Builds a column of service rows from the current defaults and opens something for each.
 * rebuild() discards the old rows, fills a table of texts, icons and handlers, and makes one cell
 * per entry. rows() finds the live cells among the children, and the height and the resizing are
 * worked out from it. Handlers lay pages over m_page or open the browser; the phone row's handler
 * can also ask for a trial, whose success is posted as a notification. The constructor makes no
 * rows, so the list stays empty until rebuild() is called.
 */
#include "Home/PersonalCenter/KXPersonalServiceList.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeGuide/KXNewHomeUserGuideView.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/Membership/KXMembershipAgreementView.h"
#include "Home/PersonalCenter/KXPersonalCenterManageCell.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPersonalFeedBack.h"
#include "Home/Preferences/KXSettingUpadateView.h"
#include "Login/KXBlindPhoneView.h"
#include "Login/KXNoPassAlertView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QPointer>
#include <QResizeEvent>

// The page is kept as a plain pointer that the handlers pass on later, so it must outlive the
// list.
KXPersonalServiceList::KXPersonalServiceList(QWidget* page, int separatorInset, QWidget* parent)
    : KXBaseView(parent), m_page(page), m_separatorInset(separatorInset) {
    setObjectName(QStringLiteral("serviceList"));
    setLayerBackgroundColor(Qt::white);
}

// Defined here because the header only declares KXHTTPBUSINESS, and the unique_ptr needs the
// complete type to delete it.
KXPersonalServiceList::~KXPersonalServiceList() = default;

QList<KXPersonalCenterManageCell*> KXPersonalServiceList::rows() const {
    QList<KXPersonalCenterManageCell*> rows;
    // Children come in the order they were created, which gives the rows from top to bottom.
    // Discarded rows remain children until the event loop deletes them, so the "removed" mark is
    // what leaves them out.
    for (QObject* child : children())
        if (auto* row = qobject_cast<KXPersonalCenterManageCell*>(child))
            if (!row->property("removed").toBool()) rows << row;
    return rows;
}

int KXPersonalServiceList::contentHeight() const {
    return int(rows().size()) * KXPersonalCenterManageCell::kHeight;
}

void KXPersonalServiceList::rebuild() {
    // rows() returns a list of its own, so marking rows inside the loop does not disturb it.
    // Deletion is deferred so that a rebuild may start from a row's own click, while that row's
    // code is still running.
    for (KXPersonalCenterManageCell* row : rows()) {
        row->setProperty("removed", true);
        row->hide();
        row->deleteLater();
    }
    struct Row {
        QString title, sub, icon;
        void (KXPersonalServiceList::*action)();
    };
    QList<Row> rows;
    auto& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // Decided only here: after a number is stored, the row stays until the next rebuild().
    if (UserDefaults::standard().string(KXDefaultsKey::telephone).isEmpty())
        rows << Row{QStringLiteral("绑定手机"),
                    user.isShowReceiveMember() ? QStringLiteral("赠5天会员试用") : QString(),
                    QStringLiteral("personalblindphone"), &KXPersonalServiceList::blindPhoneViewClick};
    rows << Row{QStringLiteral("偏好设置"), QString(), QStringLiteral("personalSeting"),
                &KXPersonalServiceList::toSettingVierwClick}
         << Row{QStringLiteral("联系客服"), QString(), QStringLiteral("personalcustomerService"),
                &KXPersonalServiceList::customerServiceViewClick}
         << Row{QStringLiteral("常见问题"), QString(), QStringLiteral("personalQuestion"),
                &KXPersonalServiceList::commonProblemViewClick}
         << Row{QStringLiteral("新手指引"), QString(), QStringLiteral("personalNewuserGuide"),
                &KXPersonalServiceList::newUserGuidanceViewClick};
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows.at(i);
        // The guarded pointer turns null when the list is destroyed, and a late click then does
        // nothing.
        QPointer<KXPersonalServiceList> self(this);
        auto action = r.action;
        auto* row = new KXPersonalCenterManageCell(
            r.title, r.sub, r.icon,
            [self, action] {
                if (self) (self.data()->*action)();
            },
            this);
        row->setGeometry(0, i * KXPersonalCenterManageCell::kHeight, width(),
                         KXPersonalCenterManageCell::kHeight);
        if (i + 1 < rows.size()) {
            // As a child of the row, the separator is deleted together with it.
            auto* separator = new QWidget(row);
            separator->setObjectName(QStringLiteral("separator"));
            separator->setAutoFillBackground(true);
            QPalette pal = separator->palette();
            pal.setColor(QPalette::Window, QColor(245, 245, 245));
            separator->setPalette(pal);
            Layout::anchor(separator).left(m_separatorInset).right(m_separatorInset).bottom(0).height(1);
        }
        row->show();
    }
    // Sent last, when the new rows are in place, so the receiver gets a height that no longer
    // counts the old ones.
    Q_EMIT rebuilt(contentHeight());
}

void KXPersonalServiceList::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    // The index in rows() serves as the position, so a row's top stays the same and its width
    // follows the list.
    const QList<KXPersonalCenterManageCell*> all = rows();
    for (int i = 0; i < all.size(); ++i)
        all.at(i)->setGeometry(0, i * KXPersonalCenterManageCell::kHeight, width(),
                               KXPersonalCenterManageCell::kHeight);
}

void KXPersonalServiceList::showNoPass(QWidget* page, const QString& message) {
    auto* alert = new KXNoPassAlertView();
    alert->errorInfo(message);
    KXHomeOverlay::layOver(page, alert);
}

// The checks run in order: without a stored number the binding page opens, without an accepted
// agreement the agreement opens, and each ends the call there. Only when both are present is the
// trial requested.
void KXPersonalServiceList::blindPhoneViewClick() {
    if (UserDefaults::standard().string(KXDefaultsKey::telephone).isEmpty())
        return KXHomeOverlay::layOver(m_page, new KXBlindPhoneView());
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().is_agreement()) {
        auto* agreement = new KXMembershipAgreementView();
        agreement->setViewType(2);
        return KXHomeOverlay::layOver(m_page, agreement);
    }
    // Made on first use and kept as a member, so it is still there when the answer arrives after
    // this method has returned.
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>(this);
    m_business->getOldUserTrialActivitySuceess(
        [this](const QVariantMap& answer) {
            // The default of -1 makes an answer without an errcode count as a refusal, whose
            // message is then shown.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0)
                return showNoPass(m_page, answer.value(QStringLiteral("message")).toString());
            updataMemerWithLogin();
        },
        [](const KXHTTPError&) {});
}

// Needs nothing from the list, since it only posts a name that observers react to; hence static.
void KXPersonalServiceList::updataMemerWithLogin() {
    KXNotificationCenter::defaultCenter().post(QStringLiteral("getActivityMemberSuccess"));
}

void KXPersonalServiceList::toSettingVierwClick() {
    KXHomeOverlay::layOver(m_page, new KXSettingUpadateView());
}

void KXPersonalServiceList::customerServiceViewClick() {
    KXHomeOverlay::layOver(m_page, new KXPersonalFeedBack());
}

void KXPersonalServiceList::commonProblemViewClick() {
    // A stored address takes precedence, and the built-in one serves when the key is empty.
    const QString help = UserDefaults::standard().string(KXDefaultsKey::help_url);
    KXPersonalCenterMyView::openInBrowser(help.isEmpty() ? KXHomeViewController::builtInHelpAddress() : help);
}

void KXPersonalServiceList::newUserGuidanceViewClick() {
    KXNewHomeUserGuideView::showOver(m_page);
}
