#include "Platform/ScriptRunner/ScriptRunner.h"

#include <atomic>

namespace {
std::atomic<ScriptRunner*> installed{nullptr};
}

ScriptRunner& ScriptRunner::shared() {
    static UnsupportedScriptRunner system;
    ScriptRunner* runner = installed.load();
    return runner ? *runner : system;
}

void ScriptRunner::setShared(ScriptRunner* runner) {
    installed.store(runner);
}

ScriptResult UnsupportedScriptRunner::run(const QString&) {
    ScriptResult result;
    result.errorNumber = kUnsupported;
    result.errorMessage =
        QStringLiteral("unsupported: scripts for other applications cannot run on this system");
    return result;
}
