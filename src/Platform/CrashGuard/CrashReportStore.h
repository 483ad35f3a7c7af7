#pragma once
// The crash-report collector's side that a later start reads: at most one
// pending report, kept as a file in the program's data folder until it is
// purged. A report is a JSON object of the collector's own:
//
//   {"report":  {"id", "timestamp" (ISO 8601), "process_name", "pid", "identifier", "version"},
//    "system":  {"os_version", "machine"},
//    "crash":   {"signal", "code", "address"},
//    "threads": [{"index", "crashed", "name", "backtrace": ["frame", ...]}]}
//
// Every member is optional. Nothing here installs a collector or a signal handler.

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace CrashReportStore {

// A larger report is no crash report of the program's: it is not read.
constexpr qint64 kMaxReportBytes = 1024 * 1024;

// Where the pending report is kept.
QString pendingReportPath();
// The pending report's bytes; none when there is none, it cannot be read or
// it is larger than kMaxReportBytes.
std::optional<QByteArray> loadPendingReport();
// Keeps raw as the pending report, replacing any other.
bool savePendingReport(const QByteArray& raw);
// Removes the pending report; true when none is left.
bool purgePendingReport();

// The report as a JSON object; none when raw is not one.
std::optional<QVariantMap> parse(const QByteArray& raw);
// The report in the collector's text layout (header, exception, threads);
// empty when the report holds none of them.
QString format(const QVariantMap& report);

}  // namespace CrashReportStore
