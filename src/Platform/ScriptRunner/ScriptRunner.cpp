/*
 * Passes a font request to the driver of the application it names and answers script texts with a
 * fixed unsupported failure.
 */
#include "Platform/ScriptRunner/ScriptRunner.h"

#include "Platform/ScriptRunner/InkscapeDriver.h"
#include "Platform/ScriptRunner/LibreOfficeDriver.h"

std::shared_ptr<ScriptRunner> ScriptRunner::makeDefault() {
    return std::make_shared<DesktopScriptRunner>();
}

ScriptResult DesktopScriptRunner::run(const QString&) {
    return ScriptResult::failure(
        QStringLiteral("unsupported: scripts for other applications cannot run on this system"),
        kUnsupported);
}

ScriptResult DesktopScriptRunner::setFont(const AppFontRequest& request) {
    // Checked ahead of the choice of driver, so neither driver starts work without a name to set.
    if (request.family.isEmpty())
        return ScriptResult::failure(QStringLiteral("the font's family name could not be read"));
    switch (request.app) {
        case AppFontRequest::App::LibreOffice:
            return LibreOfficeDriver().setFont(request);
        case AppFontRequest::App::Inkscape:
            return InkscapeDriver().setFont(request);
    }
    // Reached only when app holds neither enumerator; the result is then the kUnsupported failure.
    return run({});
}
