#include "App/KXErrorReports.h"

#include "Platform/CrashGuard/CrashReportStore.h"
#include "Platform/Fetch/FileSink.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

namespace {

const QString kPlatform = QStringLiteral("mac");
// A crash inside the layout helpers names their constraint record in its frames;
// such reports are not sent.
const QString kLayoutConstraintClass = QStringLiteral("Layout::Anchors");

// The crash text sent and kept is cut to this many characters, at a line end.
constexpr qsizetype kMaxReportTextChars = 256 * 1024;

// Writes the file at path afresh. The name is taken over only from a plain
// file of the user's with no other name (an earlier copy of ours); a link is
// never followed, and a link or any other file there is left as it is.
bool writeOwnFile(const QString& path, const QByteArray& data) {
    FileSink sink(QFileInfo(path).absolutePath() + u'/');
    if (!sink.open() || !sink.write(data.constData(), data.size())) return false;
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0) {
        bool taken = false;
        return errno == ENOENT && sink.moveToNew(path, &taken);
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::getuid()) return false;
    // A link put there meanwhile is replaced itself: the rename follows none.
    return sink.moveTo(path);
}

QString boundedText(const QString& text) {
    if (text.size() <= kMaxReportTextChars) return text;
    const qsizetype lineEnd = text.lastIndexOf(u'\n', kMaxReportTextChars - 1);
    return text.left(lineEnd > 0 ? lineEnd + 1 : kMaxReportTextChars);
}

void send(const QString& errorInfo, DictBlock answered, KXHTTPFailBlock failed) {
    KXHTTPBUSINESS business;
    business.upLoadActivationErrorWithClientName(QString(""), QString(""), kPlatform, errorInfo,
                                                 std::move(answered), std::move(failed));
}

}  // namespace

QString KXErrorReports::crashGuardText(const QVariantMap& report) {
    QVariantMap object;
    for (const char* key : {"errorName", "errorReason", "errorPlace", "defaultToDo"}) {
        const QString name = QLatin1String(key);
        if (report.contains(name)) object.insert(name, Json::toText(report.value(name)));
    }
    return QString::fromUtf8(Json::write(object, true));
}

void KXErrorReports::dealwithCrashMessage(const QVariantMap& report) {
    KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag(QStringLiteral("拦截到的异常"));
    const QString text = crashGuardText(report);
    if (text.contains(kUnreadableDataText)) {
        KXFileManager::sharedKXFileManager().removeFileByPathkey(kRecordKey);
        return;
    }
    send(scrubSecrets(text), {}, {});
}

void KXErrorReports::uploadhttpError() {
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    const std::optional<QVariantMap> record = files.returnDecryptDataByPathKey(kRecordKey);
    if (!record) {
        // From now on the transport adds this run's errors to it.
        files.writeEncryptDataWithDictionary({{QStringLiteral("errorinfo"), QString()}}, kRecordKey);
        return;
    }
    const QString info = Json::toText(record->value(QStringLiteral("errorinfo")));
    if (info.contains(kUnreadableDataText)) {
        files.removeFileByPathkey(kRecordKey);
        return;
    }
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("HTTP及服务器错误"));
    global.setError_tag(QStringLiteral("用户登录"));
    // The transport strips secrets when it stores; a record from elsewhere may still hold some.
    send(
        scrubSecrets(info),
        [](const QVariantMap&) { KXFileManager::sharedKXFileManager().removeFileByPathkey(kRecordKey); },
        [](const KXHTTPError& error) {
            KXLogWarn(
                QStringLiteral("error record kept for the next start: %1").arg(error.localizedDescription));
        });
}

void KXErrorReports::handleCrashReport() {
    const std::optional<QByteArray> raw = CrashReportStore::loadPendingReport();
    if (!raw) {
        CrashReportStore::purgePendingReport();
        return;
    }
    const QDir documents(KXPaths::documentsDir());
    QDir().mkpath(documents.path());
    if (!writeOwnFile(documents.filePath(kCrashFileName), *raw))
        KXLogWarn(QStringLiteral("crash report not copied to %1").arg(documents.filePath(kCrashFileName)));
    const std::optional<QVariantMap> report = CrashReportStore::parse(*raw);
    if (!report) {
        CrashReportStore::purgePendingReport();
        return;
    }
    const QString text = boundedText(CrashReportStore::format(*report));
    if (text.isEmpty()) return;
    if (text.contains(kLayoutConstraintClass)) {
        CrashReportStore::purgePendingReport();
        return;
    }
    const QString textFile = documents.filePath(kCrashTextFileName);
    if (!writeOwnFile(textFile, text.toUtf8()))
        KXLogWarn(QStringLiteral("crash report text not written to %1").arg(textFile));
    send(
        text, [](const QVariantMap&) { CrashReportStore::purgePendingReport(); },
        [](const KXHTTPError& error) {
            KXLogWarn(
                QStringLiteral("crash report kept for the next start: %1").arg(error.localizedDescription));
        });
    KXLogError(QStringLiteral("Report: %1").arg(text));
}

QString KXErrorReports::scrubSecrets(const QString& text) {
    // A quoted key at any escaping depth (\" \\\" ...), then its value: a
    // quoted text closed at the same depth, or a bare word or number.
    static const QRegularExpression quoted(
        QStringLiteral(
            R"re((\\*)"(token|password|code|secret)\1"(\s*:\s*)(?:\1"(?:.*?)(?<!\\)\1"|[^\s,}\]\\"]+))re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression form(
        QStringLiteral(R"re((^|[?&\s])(token|password|code|secret)=[^&\s"\\]*)re"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(quoted, QStringLiteral(R"re(\1"\2\1"\3\1"\1")re"));
    out.replace(form, QStringLiteral("\\1\\2="));
    return out;
}
