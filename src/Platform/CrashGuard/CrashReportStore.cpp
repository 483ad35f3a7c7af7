/*
 * Keeps a single crash report on disk and turns it into readable text. The bytes go from
 * loadPendingReport through parse, which accepts a JSON object only, to format, which joins a
 * header, an exception part and the threads. The functions share nothing but the file, and neither
 * loading nor formatting removes it: that takes purgePendingReport. Missing members shorten the
 * text instead of failing.
 */
#include "Platform/CrashGuard/CrashReportStore.h"

#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/RegularFile.h"
#include "Platform/Paths/SaveWhole.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Labels are padded to this column, as the service reads the identifier line.
constexpr int kLabelWidth = 17;

// Pads label and colon together: "Process:" is 8 characters, so 9 spaces follow before the value.
QString line(const QString& label, const QString& value) {
    return (label + u':').leftJustified(kLabelWidth, u' ') + value;
}

// Callers take an empty result for a missing member, so a value made of blanks alone is left out
// too.
QString text(const QVariantMap& map, const char* key) {
    return Json::toText(map.value(QLatin1String(key))).trimmed();
}

QStringList headerLines(const QVariantMap& report, const QVariantMap& system) {
    QStringList lines;
    // This label is longer than kLabelWidth, so it brings its own space instead of going through
    // line().
    if (const QString id = text(report, "id"); !id.isEmpty())
        lines << QStringLiteral("Incident Identifier: ") + id;
    QString process = text(report, "process_name");
    // Name "App" with pid 42 gives "App [42]"; without a name the line still appears, as "[42]".
    if (const QString pid = text(report, "pid"); !pid.isEmpty())
        process += (process.isEmpty() ? QString() : QStringLiteral(" ")) + u'[' + pid + u']';
    if (!process.isEmpty()) lines << line(QStringLiteral("Process"), process);
    if (const QString v = text(report, "identifier"); !v.isEmpty())
        lines << line(QStringLiteral("Identifier"), v);
    if (const QString v = text(report, "version"); !v.isEmpty()) lines << line(QStringLiteral("Version"), v);
    if (const QString v = text(report, "timestamp"); !v.isEmpty()) {
        // A timestamp that is not ISO 8601 is printed as it came, so the information is not lost.
        const QDateTime when = QDateTime::fromString(v, Qt::ISODateWithMs);
        lines << line(QStringLiteral("Date/Time"),
                      when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t")) : v);
    }
    if (const QString v = text(system, "os_version"); !v.isEmpty())
        lines << line(QStringLiteral("OS Version"), v);
    if (const QString v = text(system, "machine"); !v.isEmpty())
        lines << line(QStringLiteral("Hardware Model"), v);
    return lines;
}

QStringList exceptionLines(const QVariantMap& crash) {
    QStringList lines;
    QString type = text(crash, "signal");
    // Signal "SIGSEGV" with code "1" gives "SIGSEGV (1)"; a code alone gives "(1)".
    if (const QString code = text(crash, "code"); !code.isEmpty())
        type += (type.isEmpty() ? QString() : QStringLiteral(" ")) + u'(' + code + u')';
    if (!type.isEmpty()) lines << line(QStringLiteral("Exception Type"), type);
    if (const QString v = text(crash, "address"); !v.isEmpty())
        lines << line(QStringLiteral("Exception Address"), v);
    return lines;
}

QStringList threadLines(const QVariantList& threads) {
    QStringList lines;
    for (qsizetype i = 0; i < threads.size(); ++i) {
        const QVariantMap thread = threads.at(i).toMap();
        const QVariantList frames = thread.value(QStringLiteral("backtrace")).toList();
        // A thread without frames is left out but still counts in i: when the first of two is
        // empty and neither has an index, the second is titled "Thread 1".
        if (frames.isEmpty()) continue;
        const QString index =
            thread.contains(QStringLiteral("index")) ? text(thread, "index") : QString::number(i);
        QString title = QStringLiteral("Thread ") + index;
        if (thread.value(QStringLiteral("crashed")).toBool()) title += QStringLiteral(" Crashed");
        // The name brings a second colon: a crashed thread 0 named "main" becomes "Thread 0
        // Crashed:: main".
        title += u':';
        if (const QString name = text(thread, "name"); !name.isEmpty()) title += QStringLiteral(": ") + name;
        // Separates threads by a blank line, with none before the first one printed.
        if (!lines.isEmpty()) lines << QString();
        lines << title;
        for (qsizetype f = 0; f < frames.size(); ++f)
            lines << QString::number(f).leftJustified(4, u' ') + Json::toText(frames.at(f)).trimmed();
    }
    return lines;
}

}  // namespace

namespace CrashReportStore {

QString pendingReportPath() {
    return KXPaths::dataDir() + QStringLiteral("/CrashReports/pending.json");
}

std::optional<QByteArray> loadPendingReport() {
    // Only a regular file is a report: anything else found there is left unread.
    QFile file;
    // The size is checked before reading, so a huge file is not pulled into memory.
    if (!RegularFile::open(file, pendingReportPath()) || file.size() > kMaxReportBytes) return std::nullopt;
    // At most one byte more than allowed, should the file grow while it is read.
    QByteArray raw = file.read(kMaxReportBytes + 1);
    if (raw.size() > kMaxReportBytes) return std::nullopt;
    return raw;
}

bool savePendingReport(const QByteArray& raw) {
    const QString path = pendingReportPath();
    return saveWhole(path, raw);
}

bool purgePendingReport() {
    const QString path = pendingReportPath();
    // remove() also fails when there is no file; the second test turns that case into success.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

std::optional<QVariantMap> parse(const QByteArray& raw) {
    const QVariant value = Json::parse(raw);
    // toMap() would turn an array or a number into an empty map, which would pass for a report
    // without members. An empty object is accepted.
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return value.toMap();
}

QString format(const QVariantMap& report) {
    // An absent or wrongly typed member converts to an empty map or list, so its section comes out
    // empty and is skipped below.
    const QStringList sections[] = {
        headerLines(report.value(QStringLiteral("report")).toMap(),
                    report.value(QStringLiteral("system")).toMap()),
        exceptionLines(report.value(QStringLiteral("crash")).toMap()),
        threadLines(report.value(QStringLiteral("threads")).toList()),
    };
    QStringList out;
    for (const QStringList& section : sections) {
        if (section.isEmpty()) continue;
        if (!out.isEmpty()) out << QString();
        out << section;
    }
    // The text ends in a newline only when there is text, so callers can test for an empty string.
    return out.isEmpty() ? QString() : out.join(u'\n') + u'\n';
}

}  // namespace CrashReportStore
