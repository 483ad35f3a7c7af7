/*
 * Carries one font path from choosing the application to the closing notification. The lookup
 * reschedules itself until the font is usable or the waits run out, then the application type
 * selects a script or a font request. Scripts, requests and unsupported applications all meet in
 * one background step, which runs the work, reports and finishes. A record in the global store,
 * keyed by the path, collects timestamps that are turned into durations on the way. Queued steps
 * hold a shared pointer to the task, so it must be owned by one before any step runs.
 */
#include "ServiceCore/FontsCore/KXChangeFontTask.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/ScriptRunner/ScriptRunner.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXAppScripts.h"
#include "ServiceCore/FontsCore/KXChangeFontReporter.h"
#include "ServiceCore/FontsCore/KXFontLookup.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXSketchPlugin.h"
#include "ServiceCore/NetCore/KXAlertPresenter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

// Guards currentTiming, which pool threads read while another thread may set it; callers get a
// copy, so no lock is held while they use it.
QMutex timingMutex;
KXChangeFontTask::Timing currentTiming;

// A path may have no record; the timing steps are then skipped and the font is still set.
bool hasRecord(const QString& path) {
    return global().activationDataDic().contains(path);
}

qint64 nowMs() {
    return global().getNowTimeTimestamp().toLongLong();
}

// The time since an earlier stamp, as text: a stamp of 1000 read at 1450 gives "450".
QString elapsedText(qint64 since) {
    return QString::number(nowMs() - since);
}

void logDuration(const QString& step, const QElapsedTimer& timer) {
    KXLogDebug(QStringLiteral("*******************%1>>此次耗时Time: %2")
                   .arg(step)
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 4));
}

}  // namespace

KXChangeFontTask::Timing KXChangeFontTask::timing() {
    QMutexLocker lock(&timingMutex);
    return currentTiming;
}

void KXChangeFontTask::setTiming(const Timing& timing) {
    QMutexLocker lock(&timingMutex);
    currentTiming = timing;
}

std::shared_ptr<KXChangeFontTask> KXChangeFontTask::create(const QString& path) {
    return std::shared_ptr<KXChangeFontTask>(new KXChangeFontTask(path));
}

// The application's name and pid are fixed here, because another application may come to the front
// during the waits. The "install" stamp is set after the names are read, so that reading is not
// part of the install time.
void KXChangeFontTask::start() {
    const KXAppChoice app = KXAppChooser::chooseFrontmost();
    m_appName = app.ownerName;
    m_appPid = app.pid;
    const QVariantMap names = KXFontsCore::sharedKXFontsCore().activeWithPath(m_path, app.type);
    if (hasRecord(m_path)) {
        global().setActivationValue(m_path, QStringLiteral("client_name"), m_appName);
        global().setActivationValue(m_path, QStringLiteral("install"), global().getNowTimeTimestamp());
    }
    m_retries = 0;
    waitForFont(app.type, names);
}

// Starts the clock that lookUpFont logs when the waiting ends. The retry count is not reset here
// but in start().
void KXChangeFontTask::waitForFont(int appType, const QVariantMap& names) {
    m_waitStart.start();
    lookUpFont(appType, names);
}

void KXChangeFontTask::lookUpFont(int appType, const QVariantMap& names) {
    const QString postScriptName = names.value(QStringLiteral("pName")).toString();
    const Timing t = timing();
    // The count is compared before it is raised, so 10 retries allow 11 waits: counts 0 to 10
    // wait, and 11 goes on. At 200 ms each, the script runs after about 2.2 seconds at the latest,
    // plus the time of the lookups.
    if (KXFontLookup::shared().isFontAvailable(postScriptName) || m_retries > t.fontWaitRetries) {
        // After the last wait the script runs anyway, with the names read from the file.
        setTextFont(appType, names);
        logDuration(QStringLiteral("字体解析操作"), m_waitStart);
        return;
    }
    ++m_retries;
    // The waits stay off the main thread: the Sketch step that may follow blocks on files.
    Dispatch::afterOnGlobal(
        t.fontWaitIntervalMs, Dispatch::Priority::Default,
        [self = shared_from_this(), appType, names] { self->lookUpFont(appType, names); });
}

// Each branch must lead to finish(), directly or through runInBackground, or the path's closing
// notification would never be posted. Branches only queue their work, so this returns before the
// application has been asked.
void KXChangeFontTask::setTextFont(int appType, const QVariantMap& names) {
    QElapsedTimer timer;
    timer.start();
    // A key missing from the names reads as an empty string.
    const auto name = [&](const char* key) { return names.value(QLatin1String(key)).toString(); };
    const QString postScriptName = name("pName");
    switch (appType) {
        case KXAppTypeWord:
            runScript(KXAppScripts::word(postScriptName));
            break;
        case KXAppTypePowerPoint:
            runScript(KXAppScripts::powerPoint(postScriptName));
            break;
        case KXAppTypePhotoshop:
            runScript(KXAppScripts::photoshop(m_appName, postScriptName));
            break;
        case KXAppTypeIllustrator:
            runScript(KXAppScripts::illustrator(postScriptName));
            break;
        case KXAppTypeInDesign:
            runScript(KXAppScripts::inDesign(m_appName, name("fName") + '\t' + name("sName")));
            break;
        case KXAppTypeSketch:
            setSketchFont(postScriptName);
            break;
        case KXAppTypeWPS:
            runScript(KXAppScripts::wps(name("fontname"), name("sName")));
            break;
        case KXAppTypeKeynote:
            runScript(KXAppScripts::keynote(postScriptName));
            break;
        case KXAppTypeLibreOfficeWriter:
        case KXAppTypeLibreOfficeImpress:
        case KXAppTypeLibreOfficeCalc:
        case KXAppTypeLibreOfficeDraw:
        case KXAppTypeInkscape:
            // Kept for tellShownAfterRestart, which needs the names once the request has been
            // answered. It must be set before the request is queued.
            m_names = names;
            setApplicationFont(fontRequest(appType, m_appPid, names));
            break;
        case KXAppTypeScribus:
        case KXAppTypeGIMP: {
            const QString reason = QStringLiteral(
                                       "unsupported: %1 offers no interface to set the font of its "
                                       "selection from outside")
                                       .arg(m_appName);
            // The refusal is sent as work that fails at once, so it is logged, reported and
            // finished exactly like a failed script.
            runInBackground(reason,
                            [reason] { return ScriptResult::failure(reason, ScriptRunner::kUnsupported); });
            break;
        }
        default:
            // Nothing to set: the timing record goes without a report.
            global().removeActivationRecord(m_path);
            global().setLastActivationTime(QStringLiteral("0"));
            // This branch never reaches runInBackground, so it has to end the task itself.
            finish();
            break;
    }
    // Covers choosing and queueing only; the run itself is timed in runInBackground.
    logDuration(QStringLiteral("应用程序选择，生成脚本操作"), timer);
}

// Any stored value other than "zh", a missing one included, selects the English menu. A wrong
// choice shows up as a script error, and reportScriptError then switches the stored language.
void KXChangeFontTask::setSketchFont(const QString& postScriptName) {
    KXSketchPlugin::install(postScriptName);
    const bool chinese = UserDefaults::standard().string(KXDefaultsKey::sketch) == QLatin1String("zh");
    // Sketch needs a moment to load the new plug-in before its menu entry works.
    Dispatch::afterOnGlobal(
        timing().sketchSettleMs, Dispatch::Priority::Default,
        [self = shared_from_this(), chinese] { self->runScript(KXAppScripts::sketchClick(chinese)); });
}

void KXChangeFontTask::runScript(const QString& script) {
    runInBackground(QStringLiteral("AppleScript---%1").arg(script),
                    [script] { return ScriptRunner::shared().run(script); });
}

void KXChangeFontTask::setApplicationFont(const AppFontRequest& request) {
    runInBackground(QStringLiteral("%1---%2 %3%4")
                        .arg(m_appName, request.family)
                        .arg(request.weight)
                        .arg(request.italic ? QStringLiteral(" italic") : QString()),
                    [request] { return ScriptRunner::shared().setFont(request); });
}

// Spaces and hyphens are removed and case is dropped first, so "Semi-Bold Italic" becomes
// "semibolditalic" and gives 600 and true. The slant is searched for separately and does not
// affect the weight.
std::pair<int, bool> KXChangeFontTask::weightAndSlant(const QString& styleName) {
    const QString style = styleName.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    const bool italic = style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique"));
    // Longer names first: "semibold" before "bold", "extralight" before "light".
    static const std::pair<const char*, int> kWeights[] = {
        {"hairline", 100},   {"thin", 100},      {"extralight", 200}, {"ultralight", 200},
        {"semilight", 350},  {"demilight", 350}, {"light", 300},      {"semibold", 600},
        {"demibold", 600},   {"extrabold", 800}, {"ultrabold", 800},  {"bold", 700},
        {"extrablack", 900}, {"black", 900},     {"heavy", 900},      {"medium", 500},
    };
    // The first match wins, so a new name must stand before any shorter name it contains.
    for (const auto& [name, weight] : kWeights)
        if (style.contains(QLatin1String(name))) return {weight, italic};
    // A style that names no weight, such as "Regular" or an empty one, counts as 400.
    return {400, italic};
}

// Every type except Inkscape is addressed as LibreOffice, so callers must pass only the types that
// setTextFont groups in this branch.
AppFontRequest KXChangeFontTask::fontRequest(int appType, qint64 pid, const QVariantMap& names) {
    AppFontRequest request;
    request.app =
        appType == KXAppTypeInkscape ? AppFontRequest::App::Inkscape : AppFontRequest::App::LibreOffice;
    request.pid = pid;
    // Applications list a font by the family it stores; the localised name is for our own lists.
    request.family = names.value(QStringLiteral("FamilyName")).toString();
    // Without a stored family the localised name is the only one left to ask for.
    if (request.family.isEmpty()) request.family = names.value(QStringLiteral("fName")).toString();
    std::tie(request.weight, request.italic) =
        weightAndSlant(names.value(QStringLiteral("sName")).toString());
    return request;
}

// Prefers the localised name, the reverse of fontRequest, because this text is read by the user
// and not matched by an application.
void KXChangeFontTask::tellShownAfterRestart(const QVariantMap& names) const {
    QString family = names.value(QStringLiteral("fName")).toString();
    if (family.isEmpty()) family = names.value(QStringLiteral("FamilyName")).toString();
    const QString message = QStringLiteral("%1 重启后显示「%2」").arg(m_appName, family);
    // The set of shown messages is touched only on the main thread and therefore needs no lock.
    Dispatch::onMain([message] {
        // Once for each application and font while the program runs.
        static QSet<QString> told;
        if (told.contains(message)) return;
        told.insert(message);
        KXLogInfo(QStringLiteral("font set by name, shown after a restart: %1").arg(message));
        KXAlertPresenter::current().showHudAlert(KXAlertPresenter::HudInformation, message);
    });
}

// The common last stretch of a task, meant to run once: it replaces the "install" stamp with a
// duration, and a second call would take that duration for a stamp.
void KXChangeFontTask::runInBackground(const QString& logText, std::function<ScriptResult()> work) {
    QElapsedTimer timer;
    timer.start();
    KXLogDebug(logText);
    global().setLastActivationTime(QStringLiteral("0"));
    if (hasRecord(m_path)) {
        const QVariantMap record = global().activationRecord(m_path);
        // Read before it is overwritten below: a stamp of 1000 at time 3200 is stored as "2200".
        // "change" gets a fresh stamp that reportTiming turns into a duration after the work.
        const qint64 installed = record.value(QStringLiteral("install")).toLongLong();
        global().setActivationValue(m_path, QStringLiteral("change"), global().getNowTimeTimestamp());
        global().setActivationValue(m_path, QStringLiteral("install"), elapsedText(installed));
    }
    // The captured self keeps the task alive until the work is done, even when its creator has let
    // go. Finishing comes after the reports are queued, so listeners hear of the end last.
    Dispatch::async(Dispatch::Priority::High, [self = shared_from_this(), work = std::move(work), timer] {
        const ScriptResult result = work();
        KXLogDebug(QStringLiteral("----%1").arg(result.output));
        KXLogDebug(QStringLiteral("----错误信息%1").arg(result.errorMessage));
        logDuration(QStringLiteral("最终激活字体操作"), timer);
        if (!result.ok) self->reportScriptError(result.errorMessage);
        if (result.ok && result.shownAfterRestart) self->tellShownAfterRestart(self->m_names);
        self->reportTiming();
        self->finish();
        KXLogDebug(QStringLiteral("***********************存储路径%1").arg(self->m_path));
    });
}

// Every failure is sent to the service; only an error text that mentions a menu bar item also
// switches the stored Sketch language. The failed click is not repeated by this task.
void KXChangeFontTask::reportScriptError(const QString& errorMessage) {
    if (errorMessage.contains(QLatin1String("menu bar item "))) {
        // Sketch's menu is in the other language: the next click uses it.
        auto& defaults = UserDefaults::standard();
        const bool wasChinese = defaults.string(KXDefaultsKey::sketch) == QLatin1String("zh");
        defaults.setValue(KXDefaultsKey::sketch, wasChinese ? QStringLiteral("en") : QStringLiteral("zh"));
        defaults.synchronize();
    }
    // The labels are global and the report reads them when it is sent, so both are set in the same
    // main-thread step directly before it.
    Dispatch::onMain([errorMessage] {
        global().setCurrentModule(QStringLiteral("交互失败"));
        global().setError_tag(QStringLiteral("换字任务"));
        KXChangeFontReporter::shared().upLoadActivationError(errorMessage);
    });
}

// The record is copied and then removed, so later steps work on the copy and the path starts
// afresh next time. With startTime 1000, change 4200 and a clock at 5000, the total is "4000" and
// change is "800".
void KXChangeFontTask::reportTiming() {
    if (!hasRecord(m_path)) return;
    QVariantMap record = global().activationRecord(m_path);
    global().removeActivationRecord(m_path);
    const QString total = elapsedText(record.value(QStringLiteral("startTime")).toLongLong());
    record.insert(QStringLiteral("change"), elapsedText(record.value(QStringLiteral("change")).toLongLong()));
    // A record without a download time is sent with zero, so the key is present in every report.
    if (!record.contains(QStringLiteral("download")))
        record.insert(QStringLiteral("download"), QStringLiteral("0"));
    // Taken out because it travels as its own argument; startTime goes too, being a raw stamp
    // already used for the total.
    const QString clientName = record.take(QStringLiteral("client_name")).toString();
    record.remove(QStringLiteral("startTime"));
    Dispatch::onMain([total, clientName, record] {
        KXChangeFontReporter::shared().postChangeFontTime(total, clientName, record, 1);
    });
}

// The atomic exchange lets only the first caller post, even if two threads arrive together. The
// post is made on the calling thread, usually a pool thread.
void KXChangeFontTask::finish() {
    if (m_finished.exchange(true)) return;
    KXNotificationCenter::defaultCenter().post(KXEndCellLoadingNotification,
                                               QVariantMap{{QStringLiteral("ttfPath"), m_path}});
}
