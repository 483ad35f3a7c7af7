/*
 * Shows the stored version of the program and checks the service for a newer one on request. A
 * click asks through m_business, and a granted answer goes on to applyVersionInfo, which either
 * reports that nothing is newer or records the package address and lays the update prompt over the
 * window. The shown and the compared version come from the same stored setting.
 */
#include "Home/PersonalCenter/KXPersonalAboutUS.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UPDateAPP/KXUPDateAPPView.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QLabel>

KXPersonalAboutUS::KXPersonalAboutUS(QWidget* parent)
    : KXPersonalShellPage(QStringLiteral("关于我们"), kGreyPage, kGreyHeader, parent),
      m_business(std::make_unique<KXHTTPBUSINESS>(this)) {
    setObjectName(QStringLiteral("KXPersonalAboutUS"));
    auto* version =
        new KXLabel(QStringLiteral("版本V%1").arg(UserDefaults::standard().string(KXDefaultsKey::appVersion)),
                    m_centerBg);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setFont(systemFontOfSize(13));
    version->setAlignment(Qt::AlignCenter);
    version->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102);"));
    Layout::anchor(version).top(40).left(20).right(20).height(20);

    m_checkUpdateBtn = addPanelButton(QStringLiteral("checkUpdateBtn"), QStringLiteral("检查更新"), 80,
                                      [this] { checkUpdateBtnClick(); });
}

// Defined here, where KXHTTPBUSINESS is complete; the header only declares it, and unique_ptr
// needs the whole type to delete it.
KXPersonalAboutUS::~KXPersonalAboutUS() = default;

// Works on copies, as remove() edits in place. With service 2.10 and local 2.9_beta the comparison
// sees 2.10 and 2.9, and 10 beats 9 as a number.
bool KXPersonalAboutUS::isServiceVersionNewer(const QString& service, const QString& local) {
    return KXUpdateVersionCheck::isNewerVersion(QString(service).remove(QStringLiteral("_beta")),
                                                QString(local).remove(QStringLiteral("_beta")));
}

void KXPersonalAboutUS::checkUpdateBtnClick() {
    m_business->getNewAppVersionInfoSuceess(
        [this](const QVariantMap& answer) {
            // A missing errcode reads as -1 and counts as a refusal; refusals and transport
            // failures leave the page as it is.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
            applyVersionInfo(answer.value(QStringLiteral("quorvel_data")).toMap());
        },
        [](const KXHTTPError&) {});
}

bool KXPersonalAboutUS::applyVersionInfo(const QVariantMap& payload) {
    auto& defaults = UserDefaults::standard();
    const QString service = payload.value(QStringLiteral("version")).toString();
    if (!isServiceVersionNewer(service, defaults.string(KXDefaultsKey::appVersion))) {
        MLHudAlert::alertWithWindow(window(), MLHudAlert::Info, QStringLiteral("已是最新版本"));
        return false;
    }
    const bool unpacked = Json::toInt(payload.value(QStringLiteral("switch_type")), 0) != 0;
    KXGlobalDataBase::sharedKXGlobalDataBase().setSwitch_type(unpacked ? 1 : 0);
    const QString package =
        payload.value(unpacked ? QStringLiteral("upgrade_url") : QStringLiteral("download")).toString();
    // A changed address makes the stored package entry of the chosen kind stale, so it is cleared
    // before the new address is saved; with the same address the entry is kept.
    if (defaults.string(KXDefaultsKey::downLoadUrl) != package) {
        defaults.setValue(
            unpacked ? KXDefaultsKey::downLoadunzipPackageString : KXDefaultsKey::downLoadPackageString,
            QVariant());
        defaults.setValue(KXDefaultsKey::downLoadUrl, package);
        defaults.synchronize();
    }
    auto* prompt = new KXUPDateAPPView();
    prompt->setVersion(service);
    prompt->setContent(payload.value(QStringLiteral("content")).toString());
    QWidget* host = window();
    KXHomeOverlay::layOver(host ? host : this, prompt);
    return true;
}
