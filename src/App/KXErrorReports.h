#pragma once
// Error reports to the service's error endpoint: misuse the crash guard
// intercepted, and at start the last HTTP or service error the transport
// recorded during the previous run ("httpServerError"), and a crash report
// the crash-report collector kept. Nothing that looks like a secret (token,
// password, code, secret) leaves in the first two.

#include <QString>
#include <QVariantMap>

class KXErrorReports {
  public:
    static inline const QString kRecordKey = QStringLiteral("httpServerError");
    // Records and reports holding this text are dropped unsent.
    static inline const QString kUnreadableDataText = QStringLiteral("未能读取数据");

    // The crash-guard error text: the report's four keys (those present) as
    // pretty-printed JSON.
    static QString crashGuardText(const QVariantMap& report);
    // Handles one crash-guard report (on the thread that posted it).
    static void dealwithCrashMessage(const QVariantMap& report);

    // The start-up handling of the stored error record: none stores the empty
    // record; one holding kUnreadableDataText is deleted; any other is sent
    // (scrubbed) and deleted once the service answered.
    static void uploadhttpError();

    // The collector's pending crash report: copied raw to kCrashFileName and as
    // text to kCrashTextFileName in the Documents folder, then sent; it is
    // purged once the service answered (kept after a failed send), or at once
    // when it cannot be read, is too large (CrashReportStore::kMaxReportBytes)
    // or is a crash inside the layout helpers. The text is cut to a bound at a
    // line end. A copy replaces only an earlier plain file of that name: a link
    // there is not followed, and a link or another file is left unwritten.
    static inline const QString kCrashFileName = QStringLiteral("crashdata.crash");
    static inline const QString kCrashTextFileName = QStringLiteral("kxcrashdata.txt");
    static void handleCrashReport();

    // The text with the values of keys named token, password, code or secret
    // blanked, at any depth of JSON nested in text and in form-encoded pairs.
    static QString scrubSecrets(const QString& text);
};
