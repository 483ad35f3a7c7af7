/*
 * Prepares the process for web pages and puts a message over a page that cannot run. ready does
 * its checks once and remembers the answer; watch follows a view's render process and calls
 * showFailure when it ends abnormally, while callers can use showFailure themselves when ready
 * returns false.
 */
#include "App/KXWebEngineStart.h"

#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "Widgets/Base/KXLabel.h"

#include <unistd.h>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace KXWebEngineStart {

namespace {

const char* const kFailureName = "KXWebEngineFailure";

QString helperProgram() {
    const QString set = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    if (!set.isEmpty()) return set;
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
}

}  // namespace

bool ready() {
    // The static's lambda runs on the first call only, so a helper installed later is not noticed
    // until the program restarts. That call has to precede the engine's start, because the sandbox
    // variable must be set by then.
    static const bool started = [] {
        if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            KXLogWarn(QStringLiteral("running as root: web pages start without the web engine's sandbox"));
        }
        const QFileInfo helper(helperProgram());
        if (helper.isFile() && helper.isExecutable()) return true;
        KXLogError(QStringLiteral("web pages cannot start: %1 is missing").arg(helper.filePath()));
        return false;
    }();
    return started;
}

void showFailure(QWidget* parent, const QMargins& insets) {
    // The object name set below marks the message, so repeated failures leave a single label in a
    // parent.
    if (!parent || parent->findChild<QLabel*>(QLatin1String(kFailureName), Qt::FindDirectChildrenOnly))
        return;
    auto* message = new KXLabel(QStringLiteral("页面无法打开，请稍后重试"), parent);
    message->setObjectName(QLatin1String(kFailureName));
    message->setAlignment(Qt::AlignCenter);
    message->setAutoFillBackground(true);
    QPalette pal = message->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    message->setPalette(pal);
    Layout::pinEdges(message, insets);
    message->show();
    message->raise();
}

void watch(QWebEngineView* view) {
    if (!view) return;
    // With view as the context object the connection ends with the view, and the captured pointer
    // is not used afterwards. The page is taken now, so set a custom page on the view before
    // calling this.
    QObject::connect(
        view->page(), &QWebEnginePage::renderProcessTerminated, view,
        [view](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            KXLogError(
                QStringLiteral("web page process ended: status %1, code %2").arg(int(status)).arg(code));
            showFailure(view);
        });
}

}  // namespace KXWebEngineStart
