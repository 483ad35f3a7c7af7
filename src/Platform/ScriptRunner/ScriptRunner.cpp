#include "Platform/ScriptRunner/ScriptRunner.h"

std::shared_ptr<ScriptRunner> ScriptRunner::makeDefault() {
    return std::make_shared<UnsupportedScriptRunner>();
}

ScriptResult UnsupportedScriptRunner::run(const QString&) {
    ScriptResult result;
    result.errorNumber = kUnsupported;
    result.errorMessage =
        QStringLiteral("unsupported: scripts for other applications cannot run on this system");
    return result;
}
