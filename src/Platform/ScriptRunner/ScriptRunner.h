#pragma once
// Runs a script that drives another application (the scripts that set a font
// in a design or office application). A runner blocks its caller while the
// script runs, so it is called off the main thread.

#include <QString>

struct ScriptResult {
    bool ok = false;
    QString output;        // the script's result as text
    QString errorMessage;  // the failure's description; empty on success
    int errorNumber = 0;
};

class ScriptRunner {
  public:
    virtual ~ScriptRunner() = default;
    virtual ScriptResult run(const QString& script) = 0;

    // The runner of this system.
    static ScriptRunner& shared();
    // Installs a runner (tests); nullptr restores the system's own. Not owned.
    static void setShared(ScriptRunner* runner);
};

// This system has no scripting bridge to other applications: every script
// fails with the same answer, which callers handle like any failed script.
class UnsupportedScriptRunner : public ScriptRunner {
  public:
    static constexpr int kUnsupported = -1708;
    ScriptResult run(const QString& script) override;
};
