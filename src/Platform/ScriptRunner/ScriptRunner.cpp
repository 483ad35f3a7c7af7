#include "Platform/ScriptRunner/ScriptRunner.h"

#include "Platform/ScriptRunner/InkscapeDriver.h"
#include "Platform/ScriptRunner/LibreOfficeDriver.h"

std::shared_ptr<ScriptRunner> ScriptRunner::makeDefault() {
    return std::make_shared<DesktopScriptRunner>();
}

ScriptResult DesktopScriptRunner::run(const QString&) {
    ScriptResult result;
    result.errorNumber = kUnsupported;
    result.errorMessage =
        QStringLiteral("unsupported: scripts for other applications cannot run on this system");
    return result;
}

ScriptResult DesktopScriptRunner::setFont(const AppFontRequest& request) {
    if (request.family.isEmpty()) {
        ScriptResult result;
        result.errorNumber = kFailed;
        result.errorMessage = QStringLiteral("the font's family name could not be read");
        return result;
    }
    switch (request.app) {
        case AppFontRequest::App::LibreOffice:
            return LibreOfficeDriver().setFont(request);
        case AppFontRequest::App::Inkscape:
            return InkscapeDriver().setFont(request);
    }
    return run({});
}
