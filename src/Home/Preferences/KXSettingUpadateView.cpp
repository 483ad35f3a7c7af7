/*
 * Builds the preferences page from anchored widgets and ties its three switches to values in
 * UserDefaults. The constructor creates the sections and connects the clicks, then hands over to
 * setUPUI, which colours the widgets, places the two lower sections and records the settings as
 * they were on arrival. The static getters are the shared reading of the stored values: they set
 * the switches at the start and are asked again in backHomeBtnClick, which compares them with the
 * recorded state, posts the notifications that apply and destroys the page.
 */
#include "Home/Preferences/KXSettingUpadateView.h"

#include "App/AppDelegate.h"
#include "Home/Preferences/KXSettingSwitch.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UPDateAPP/KXUPDateCenterWC.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Toast/KXToast.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace {

const QColor kOn(255, 224, 43);
const QColor kOff(102, 102, 102);
// Also enters m_thrBgViewTop in setUPUI, together with one kSectionGap, so the sections below
// close up when the activation section is hidden.
constexpr int kActivationSectionHeight = 85;
constexpr int kSectionGap = 10;
// A character-set row: the title and switch on one line, the explanation's two
// lines below them.
constexpr int kCharacterSetRowHeight = 88;
// Two rows of 88 make 176. The constructor fills them with a loop over its rows table, so a
// further row needs this factor and the loop's bound changed together.
constexpr int kCharacterSetsHeight = 2 * kCharacterSetRowHeight;
constexpr quint32 kEnterpriseAccount = 16;

// An explanation in two lines, 12 points, 5 points between the lines.
QString explanation(const QString& first, const QString& second) {
    // Both texts are escaped before they enter the markup, so a "<" or "&" in them is shown as it
    // is. The two-argument arg() fills both places in one pass, so a "%2" within the first text
    // would not be taken for a marker.
    return QStringLiteral(
               "<p style=\"-qt-line-height-type: line-distance; line-height: 5px; margin: 0\">%1<br>%2</p>")
        .arg(first.toHtmlEscaped(), second.toHtmlEscaped());
}

// A number other than 0 counts as on. toggleCharacterSet stores the texts "0" and "1", so the
// value has to be converted before it is compared.
bool integerSetting(const QString& key) {
    return Json::toInt(UserDefaults::standard().value(key)) != 0;
}

// Gives a section its look but no place: the upper two are anchored in the constructor, the lower
// two in placeLowerSections, because their position depends on the account.
KXBaseView* section(QWidget* parent) {
    auto* view = new KXBaseView(parent);
    view->setLayerBackgroundColor(Qt::white);
    view->setLayerCornerRadius(5);
    return view;
}

}  // namespace

bool KXSettingUpadateView::gbkSetting() {
    return integerSetting(KXDefaultsKey::bigFontsSet);
}

bool KXSettingUpadateView::gb12345Setting() {
    return integerSetting(KXDefaultsKey::GB12345Fonts);
}

// Unlike the character sets, this setting is on while nothing has been stored. Once there is a
// value, the text "1" means on and other text, such as the "0" written by activationBtnClick,
// means off.
bool KXSettingUpadateView::activationSetting() {
    const QVariant value = UserDefaults::standard().value(KXDefaultsKey::DisplayIsActivedFont);
    return !value.isValid() || Json::toText(value) == QLatin1String("1");
}

KXSettingUpadateView::KXSettingUpadateView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXSettingUpadateView"));
    // Registers the label in m_titles, from which setUPUI colours the headings in one go. The
    // caller still has to anchor it. The inner parent hides the constructor's parameter of the
    // same name.
    auto title = [this](const QString& text, QWidget* parent) {
        auto* label = new KXLabel(text, parent);
        label->setFont(systemFontOfSize(14));
        m_titles.append(label);
        return label;
    };
    // Starts as wrapped rich text, which the markup from explanation() needs. The activation
    // caption and the path label switch to plain text afterwards.
    auto caption = [this](QWidget* parent) {
        auto* label = new KXLabel(parent);
        m_captions.append(label);
        label->setFont(systemFontOfSize(12));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        return label;
    };

    m_topBgView = new KXBaseView(this);
    Layout::anchor(m_topBgView).left(0).right(0).top(0).height(50);
    m_backHomeBtn = new KXBaseButton(m_topBgView);
    m_backHomeBtn->setAccessibleName(QStringLiteral("返回"));
    m_backHomeBtn->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton")));
    Layout::anchor(m_backHomeBtn).left(16).centerY().size(24, 24);
    connect(m_backHomeBtn, &QAbstractButton::clicked, this, [this] { backHomeBtnClick(); });
    m_titleLabel = new KXLabel(QStringLiteral("偏好设置"), m_topBgView);
    m_titleLabel->setFont(boldSystemFontOfSize(16));
    Layout::anchor(m_titleLabel).left(48).centerY().size(200, 24);

    // Character sets: two rows of title and switch over an explanation that spans the row.
    m_secBgView = section(this);
    Layout::anchor(m_secBgView).left(16).right(16).top(kSectionsTop).height(kCharacterSetsHeight);
    // The table holds the addresses of the member pointers, so the loop can create a label and a
    // switch and store them straight in the right fields.
    const struct {
        const char* title;
        QLabel** caption;
        KXSettingSwitch** track;
    } rows[] = {{"GBK字体", &m_gbkContentlabel, &m_switchBtn},
                {"GB12345字体", &m_gb90Contentlabel, &m_gb90SwitchBtn}};
    for (int i = 0; i < 2; ++i) {
        // For the second row top is 88: its title starts at 106, its switch at 109 and its
        // explanation at 130. The explanation is 88 - 46 = 42 high and so ends at 172, inside the
        // section's 176.
        const int top = i * kCharacterSetRowHeight;
        Layout::anchor(title(QString::fromUtf8(rows[i].title), m_secBgView))
            .left(20)
            .top(top + 18)
            .size(200, 20);
        *rows[i].caption = caption(m_secBgView);
        (*rows[i].caption)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Layout::anchor(*rows[i].caption).left(20).right(20).top(top + 42).height(kCharacterSetRowHeight - 46);
        *rows[i].track = new KXSettingSwitch(kOn, kOff, m_secBgView);
        Layout::anchor(*rows[i].track)
            .right(20)
            .top(top + 21)
            .size(KXSettingSwitch::kWidth, KXSettingSwitch::kHeight);
    }
    // The connections have to follow the loop, since both switch pointers are null until it has
    // run.
    connect(m_switchBtn, &QAbstractButton::clicked, this, [this] { switchBtnClick(); });
    connect(m_gb90SwitchBtn, &QAbstractButton::clicked, this, [this] { gb90BtnClick(); });

    m_activationView = section(this);
    // The top comes to 66 + 176 + 10 = 252 and the bottom to 337.
    Layout::anchor(m_activationView)
        .left(16)
        .right(16)
        .top(kSectionsTop + kCharacterSetsHeight + kSectionGap)
        .height(kActivationSectionHeight);
    Layout::anchor(title(QStringLiteral("已激活字体优先显示"), m_activationView))
        .left(20)
        .top(18)
        .size(240, 20);
    auto* activationCaption = caption(m_activationView);
    activationCaption->setTextFormat(Qt::PlainText);
    activationCaption->setText(QStringLiteral("开启后，字体列表优先展示您在网页端激活的字体"));
    activationCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the caption's second line at the narrow window width.
    Layout::anchor(activationCaption).left(20).right(64).top(42).height(36);
    m_activationSwitchBtn = new KXSettingSwitch(kOn, kOff, m_activationView);
    Layout::anchor(m_activationSwitchBtn)
        .right(20)
        .top(21)
        .size(KXSettingSwitch::kWidth, KXSettingSwitch::kHeight);
    connect(m_activationSwitchBtn, &QAbstractButton::clicked, this, [this] { activationBtnClick(); });

    // Gets no anchor here. setUPUI first has to find out whether the activation section above it
    // is shown.
    m_thrBgView = section(this);
    Layout::anchor(title(QStringLiteral("字体安装位置"), m_thrBgView)).left(20).top(18).size(200, 20);
    m_pathLabel = caption(m_thrBgView);
    m_pathLabel->setTextFormat(Qt::PlainText);
    m_pathLabel->setWordWrap(false);
    // The tool tip doubles as the store for the full path: eventFilter shortens from it, so a
    // change of folder has to go here and not into the label's text.
    m_pathLabel->setToolTip(KXPaths::userFontsDir());
    // The label is given no text in this constructor; its text comes from eventFilter on a resize
    // event.
    m_pathLabel->installEventFilter(this);
    Layout::anchor(m_pathLabel).left(20).right(124).top(46).height(20);
    m_seePathBtn = new KXOutlineButton(m_thrBgView);
    m_seePathBtn->setTitle(QStringLiteral("打开文件夹"));
    Layout::anchor(m_seePathBtn).right(20).centerY().size(88, 28);
    connect(m_seePathBtn, &QAbstractButton::clicked, this, [this] { seePathBtnClick(); });

    m_fourBgView = section(this);
    m_currentVersionLabel = title(QString(), m_fourBgView);
    Layout::anchor(m_currentVersionLabel).left(20).centerY().size(240, 20);
    m_checkUpdateBtn = new KXOutlineButton(m_fourBgView);
    m_checkUpdateBtn->setTitle(QStringLiteral("检查更新"));
    Layout::anchor(m_checkUpdateBtn).right(20).centerY().size(88, 28);
    connect(m_checkUpdateBtn, &QAbstractButton::clicked, this, [this] { checkUpdataBtnClick(); });

    // Has to stay last, because it dereferences the widgets created above.
    setUPUI();
}

KXSettingUpadateView::~KXSettingUpadateView() = default;

// Shortening starts from the tool tip rather than the text on show, so a label that grows again
// gets back the letters an earlier, narrower width had cut. The event is passed on and not
// consumed, which leaves the label's own resize handling in place.
bool KXSettingUpadateView::eventFilter(QObject* watched, QEvent* event) {
    // A long folder path is shortened in the middle to the label's width.
    if (watched == m_pathLabel && event->type() == QEvent::Resize)
        m_pathLabel->setText(
            QFontMetrics(m_pathLabel->font())
                .elidedText(m_pathLabel->toolTip(), Qt::ElideMiddle, m_pathLabel->contentsRect().width()));
    return KXBaseView::eventFilter(watched, event);
}

// Besides the styling this loads the switches and records the state on arrival. Calling it again
// on an open page would record the current settings as the old ones, and backHomeBtnClick would
// then see no change to announce.
void KXSettingUpadateView::setUPUI() {
    setLayerBackgroundColor(QColor(245, 245, 245));
    setLayerCornerRadius(2);
    m_backHomeBtn->setDelegate(this);

    m_gbkContentlabel->setText(explanation(QStringLiteral("开启后可提供除常用字符集以外的GBK编码"),
                                           QStringLiteral("字体的换字服务")));
    m_gb90Contentlabel->setText(explanation(QStringLiteral("开启后可提供除常用字符集以外的GB12345"),
                                            QStringLiteral("编码字体的换字服务，可在简体环境展示繁体字体")));
    // as_const keeps the loop from detaching the shared Qt list, which would copy it.
    for (QLabel* label : std::as_const(m_captions))
        label->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    for (QLabel* label : std::as_const(m_titles))
        label->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));

    for (KXOutlineButton* button : {m_seePathBtn, m_checkUpdateBtn}) {
        button->setNormalBgColor(Qt::white);
        button->setBorder(QColor(216, 216, 216), 1);
        button->setKXBaseButtonAlignment(Qt::AlignCenter);
    }
    m_seePathBtn->setTitleColor(QColor(102, 102, 102), 12);
    m_seePathBtn->setNormalColor(QColor(102, 102, 102));
    m_seePathBtn->setLayerCornerRadius(4);
    m_checkUpdateBtn->setTitleColor(QColor(51, 51, 51), 12);
    m_checkUpdateBtn->setNormalColor(QColor(51, 51, 51));
    m_checkUpdateBtn->setLayerCornerRadius(3);

    m_topBgView->setLayerBackgroundColor(Qt::white);
    const bool enterprise = KXUserCenterConfig::sharedKXUserCenterConfig().userType() == kEnterpriseAccount;
    m_activationView->setVisible(!enterprise);
    // The offset counts from kSectionsTop. With the activation section it is 176 + 10 + 85 + 10 =
    // 281, without it 186, so the folder section starts at 347 or at 252.
    m_thrBgViewTop =
        kCharacterSetsHeight + kSectionGap + (enterprise ? 0 : kActivationSectionHeight + kSectionGap);
    placeLowerSections();

    m_switchBtn->setOn(gbkSetting());
    m_gb90SwitchBtn->setOn(gb12345Setting());
    m_activationSwitchBtn->setOn(activationSetting());
    // Taken from the switches, so it must come after the three setOn calls above. backHomeBtnClick
    // compares the stored settings with these values.
    m_oldGbk = m_switchBtn->isOn();
    m_oldGb90 = m_gb90SwitchBtn->isOn();
    m_oldActivation = m_activationSwitchBtn->isOn();

    m_currentVersionLabel->setText(
        QStringLiteral("当前版本    V%1").arg(UserDefaults::standard().string(KXDefaultsKey::appVersion)));
}

// Needs m_thrBgViewTop to be set. The version section follows 85 + 10 below the folder section: at
// 442 with the activation section shown, at 347 without it.
void KXSettingUpadateView::placeLowerSections() {
    Layout::anchor(m_thrBgView).left(16).right(16).top(kSectionsTop + m_thrBgViewTop).height(85);
    Layout::anchor(m_fourBgView)
        .left(16)
        .right(16)
        .top(kSectionsTop + m_thrBgViewTop + 85 + kSectionGap)
        .height(64);
}

void KXSettingUpadateView::toggleCharacterSet(const QString& key, KXSettingSwitch* track) {
    // The catalogue's cloud font list is built again with the new choice.
    KXUserCenterConfig::sharedKXUserCenterConfig().setCloudFontsA({});
    // The stored value decides the new state and the switch is then made to follow it, so the two
    // agree afterwards whatever the switch showed before.
    const bool wasOn = integerSetting(key);
    UserDefaults::standard().setValue(key, wasOn ? QStringLiteral("0") : QStringLiteral("1"));
    UserDefaults::standard().synchronize();
    track->setOn(!wasOn);
}

void KXSettingUpadateView::switchBtnClick() {
    toggleCharacterSet(KXDefaultsKey::bigFontsSet, m_switchBtn);
}

void KXSettingUpadateView::gb90BtnClick() {
    toggleCharacterSet(KXDefaultsKey::GB12345Fonts, m_gb90SwitchBtn);
}

// Without a login the method returns before it stores anything or sets the switch. For a signed-in
// user the local choice stands even if the request fails, because both of its callbacks are empty.
void KXSettingUpadateView::activationBtnClick() {
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        KXToast::showKXToastTitle(QStringLiteral("请登录后操作"), 0, this);
        return;
    }
    const bool turnOn = !m_activationSwitchBtn->isOn();
    UserDefaults::standard().setValue(KXDefaultsKey::DisplayIsActivedFont,
                                      turnOn ? QStringLiteral("1") : QStringLiteral("0"));
    UserDefaults::standard().synchronize();
    m_activationSwitchBtn->setOn(turnOn);
    // The service keeps the choice per user; its answer is not waited for.
    KXHTTPBUSINESS().setUserSettingActivate(
        turnOn ? 1 : 0, [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}

void KXSettingUpadateView::seePathBtnClick() {
    const QString folder = KXPaths::ensureDir(KXPaths::userFontsDir());
    Workspace::openLocalPath(folder);
}

void KXSettingUpadateView::checkUpdataBtnClick() {
    using Outcome = KXUpdateVersionCheck::Outcome;
    // The callback uses this page and its window, so it is handed over bound to the page and not
    // as a bare lambda.
    KXUpdateVersionCheck::check(Dispatch::bound(this, [this](Outcome outcome) {
        switch (outcome) {
            case Outcome::ServerError:
                break;  // the transport shows the service's message
            case Outcome::RequestFailed:
                MLHudAlert::alertWithWindow(window(), MLHudAlert::Info, QStringLiteral("检查网络失败"));
                break;
            case Outcome::Newer:
                showAppUpdateWindow();
                break;
            case Outcome::NotNewer: {
                // Hosting the alert in the parent lets it cover the whole area the page lies in
                // and keeps it from being a child of the page. A page without a parent hosts the
                // alert itself.
                QWidget* host = parentWidget() ? parentWidget() : this;
                auto* alert = new KXBaseAlertCheckView(QStringLiteral("当前已是最新版墨集软件"), QString(),
                                                       QStringLiteral("确定"), false, host);
                Layout::pinEdges(alert);
                alert->show();
                alert->raise();
                break;
            }
        }
    }));
}

void KXSettingUpadateView::showAppUpdateWindow() {
    // The program's window gives way and comes back when the update ends without a relaunch.
    KXUPDateCenterWC::showShared(AppDelegate::sharedAppDelegate()->showWindow());
}

// Compares end states and does not count clicks: a GBK switch turned on and off again equals
// m_oldGbk and posts nothing. A changed character set leads to both notifications, a changed
// activation setting alone to the first one.
void KXSettingUpadateView::backHomeBtnClick() {
    const bool gbkChanged = gbkSetting() != m_oldGbk;
    const bool gb90Changed = gb12345Setting() != m_oldGb90;
    const bool activationChanged = activationSetting() != m_oldActivation;
    if (gbkChanged || gb90Changed || activationChanged)
        KXNotificationCenter::defaultCenter().post(KXSettingDisplayIsActivedFontNotification);
    // The lambda captures nothing, so it may run after the page is gone. Observers of this
    // notification must not assume that they are on the main thread.
    if (gbkChanged || gb90Changed)
        Dispatch::async(Dispatch::Priority::Default,
                        [] { KXNotificationCenter::defaultCenter().post(KXBigFontsSetNotification); });
    hide();
    // This runs inside the click signal of a button that belongs to the page. Deleting at once
    // would destroy the sender while it is still emitting, so deletion waits for the event loop.
    deleteLater();
}

void KXSettingUpadateView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // The check keeps the arrow picture off other buttons, should one of them be given this page
    // as its delegate.
    if (button == m_backHomeBtn)
        button->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButtonHover")));
}

void KXSettingUpadateView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_backHomeBtn) button->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton")));
}
