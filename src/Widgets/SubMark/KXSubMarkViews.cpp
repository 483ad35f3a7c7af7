/*
 * Builds the banner once, puts it into the main window when it has no parent, and asks the source
 * for the current kind at each use. Views are held as QPointers, so a banner destroyed along with
 * its window reads as null and is built again at the next request. The coupon number is a copy
 * that getNewWordActivtyView and refreshBgImage take; the tip fixes it in its text when built, so
 * refreshBgImage drops the tip to let a new number show. Hover and click both arrive through an
 * untitled button laid over the picture.
 */
#include "Widgets/SubMark/KXSubMarkViews.h"

#include <QLabel>
#include <QUrl>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "UserCenter/KXSignedInSite.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/SubMark/KXSubMarkUserCenterSource.h"

namespace {

const QString kActivityPicture = QStringLiteral("newwordActivity.gif");
const QString kCouponPicture = QStringLiteral("newworddiscountTicket.gif");
constexpr int kOrderNoticeType = 13;

// Addresses come from the service: only web pages are opened, never a local
// file or another program's scheme.
void openWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        KXLogWarn(QStringLiteral("refused to open a non-web address"));
        Workspace::reportRefused(address);
        return;
    }
    Workspace::openURL(url);
}

}  // namespace

KXSubMarkViews* KXSubMarkViews::sharedKXSubMarkViews() {
    static KXSubMarkViews* instance = new KXSubMarkViews;  // lives as long as the process
    return instance;
}

KXSubMarkViews::KXSubMarkViews() : m_source(std::make_shared<KXSubMarkUserCenterSource>()) {}
KXSubMarkViews::~KXSubMarkViews() = default;

// Redraws nothing: hover and click follow the new source at once, but a placed banner keeps its
// picture, badge and size until refreshBgImage.
void KXSubMarkViews::setSource(std::shared_ptr<KXSubMarkSource> source) {
    m_source = std::move(source);
}

int KXSubMarkViews::kind() const {
    return m_source ? m_source->subMarkViewType() : 0;
}

QSize KXSubMarkViews::sizeOfKind() const {
    // Every kind but 3, 0 included, gets the activity size.
    return kind() == kCouponKind ? kCouponSize : kActivitySize;
}

void KXSubMarkViews::getNewWordActivtyView(const std::function<void(KXBaseView*)>& block) {
    m_coupon_num = m_source ? m_source->coupon_num() : 0;
    // The block gets a banner even for kind 0, and one without a parent while there is no main
    // window.
    if (block) block(latestWordActivityView());
}

void KXSubMarkViews::showPicture(const QString& name) {
    m_pictureName = name;
    if (m_picture) KXImages::showOn(m_picture, name);
}

KXBaseView* KXSubMarkViews::latestWordActivityView() {
    if (!m_latestWordActivityView) {
        auto* banner = new KXBaseView;
        m_picture = new KXLabel(banner);
        Layout::anchor(m_picture).left(0).top(0).bottom(0).right(10);

        // Made after the picture, so it lies above it and receives the pointer over the whole
        // banner.
        m_click = KXBaseButton::buttonWithTitle(QString(), this, [this] { latestWordActivityViewClick(); });
        m_click->setParent(banner);
        m_click->setDelegate(this);
        Layout::pinEdges(m_click);

        m_badge = KXBaseButton::buttonWithImage(
            KXImages::pixmap(QStringLiteral("newwordDiscontTip"), QSize(14, 14)), nullptr, nullptr);
        m_badge->setParent(banner);
        m_badge->setEnabled(false);
        m_badge->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
        Layout::anchor(m_badge).size(14, 14).top(2).right(5);
        m_latestWordActivityView = banner;
    }
    KXBaseView* banner = m_latestWordActivityView;
    // A placed banner is returned as it stands, even when hidden; a change of kind reaches it
    // through refreshBgImage.
    if (banner->parentWidget()) return banner;
    QWidget* content = KXMainWindowRegistry::contentView();
    if (!content) return banner;  // no main window yet: placed at a later request

    banner->setParent(content);
    showPicture(kActivityPicture);
    m_badge->hide();
    if (kind() == kCouponKind) {
        m_badge->show();
        showPicture(kCouponPicture);
    }
    const QSize size = sizeOfKind();
    Layout::anchor(banner).size(size.width(), size.height()).right(0).bottom(48);
    // setParent hides a widget, so the banner has to be shown again after it is placed.
    banner->show();
    banner->raise();
    return banner;
}

KXBaseView* KXSubMarkViews::latestWordActivityTipView() {
    if (!m_latestWordActivityTipView) {
        auto* tip = new KXBaseView;
        auto* background = new KXLabel(tip);
        background->setScaledContents(true);
        background->setPixmap(KXImages::pixmap(QStringLiteral("newwordActivitytipbg"), QSize(214, 68)));
        Layout::pinEdges(background);

        m_tipLabel = new KXLabel(
            QStringLiteral("您有%1张新字限免券，使用新字时可免费获得报备设计案的相关授权").arg(m_coupon_num),
            tip);
        m_tipLabel->setFont(systemFontOfSize(12));
        m_tipLabel->setWordWrap(true);
        m_tipLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QPalette pal = m_tipLabel->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        m_tipLabel->setPalette(pal);
        m_tipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        Layout::anchor(m_tipLabel).size(200, 50).center();
        m_latestWordActivityTipView = tip;
    }
    KXBaseView* tip = m_latestWordActivityTipView;
    if (!tip->parentWidget()) {
        if (QWidget* content = KXMainWindowRegistry::contentView()) {
            tip->setParent(content);
            // The coupon banner's top edge lies 48 + 59 = 107 above the bottom, so a tip starting
            // at 105 overlaps it by 2 and leaves no gap.
            Layout::anchor(tip).size(214, 68).right(7).bottom(105);
        }
    }
    return tip;
}

void KXSubMarkViews::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button != m_click || kind() != kCouponKind) return;
    KXBaseView* tip = latestWordActivityTipView();
    tip->show();
    tip->raise();
}

void KXSubMarkViews::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button != m_click) return;
    // Hides the tip whatever the kind is now, since it may have changed during the hover, and
    // never builds one just to hide it.
    if (m_latestWordActivityTipView) m_latestWordActivityTipView->hide();
}

void KXSubMarkViews::refreshBgImage() {
    if (m_latestWordActivityView) {
        showPicture(kind() == kCouponKind ? kCouponPicture : kActivityPicture);
        // A banner that stays in the window takes the size of its new kind too.
        if (m_latestWordActivityView->parentWidget()) {
            const QSize size = sizeOfKind();
            Layout::anchor(m_latestWordActivityView).size(size.width(), size.height()).right(0).bottom(48);
        }
    }
    m_coupon_num = m_source ? m_source->coupon_num() : 0;
    if (m_latestWordActivityTipView) {
        // The next hover builds the tip again with the new number.
        KXBaseView* tip = m_latestWordActivityTipView;
        tip->hide();
        Layout::release(tip);
        tip->setParent(nullptr);
        tip->deleteLater();
        // deleteLater leaves the object alive until the event loop runs, so the pointer is cleared
        // here; otherwise a hover before then would reuse the old tip.
        m_latestWordActivityTipView = nullptr;
    }
    if (m_badge) {
        m_badge->hide();
        if (kind() == kCouponKind) m_badge->show();
    }
}

// Both views stay built and keep their parent, so a later latestWordActivityView returns the
// hidden banner without showing it.
void KXSubMarkViews::hiddenNewWordActivtyView() {
    if (m_latestWordActivityView) m_latestWordActivityView->hide();
    if (m_latestWordActivityTipView) m_latestWordActivityTipView->hide();
}

void KXSubMarkViews::latestWordActivityViewClick() {
    // Used for every kind but the activity, which replaces it below with the signed-in address.
    QString address = UserDefaults::standard().string(KXDefaultsKey::vqk_auth);
    if (kind() == kActivityKind) {
        if (!m_source || !m_source->islogin()) {
            KXNotificationCenter::defaultCenter().post(QStringLiteral("subMarkViewloginclick"));
            // Without a login the click ends here: no page opens and the service gets no notice.
            return;
        }
        address = KXSignedInSite::address(15);
        m_source->getMyOriderWithType(kOrderNoticeType);
    }
    // An empty address opens nothing and, unlike a refused one, logs no warning.
    if (!address.isEmpty()) openWebAddress(address);
}
