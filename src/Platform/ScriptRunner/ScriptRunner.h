#pragma once
// Runs a script that drives another application (the scripts that set a font
// in a design or office application). A runner blocks its caller while the
// script runs, so it is called off the main thread.

#include "Platform/Replaceable.h"

#include <QString>
#include <memory>

struct ScriptResult {
    bool ok = false;
    QString output;        // the script's result as text
    QString errorMessage;  // the failure's description; empty on success
    int errorNumber = 0;
};

class ScriptRunner : public Replaceable<ScriptRunner> {
  public:
    virtual ~ScriptRunner() = default;
    virtual ScriptResult run(const QString& script) = 0;

    // current() / setCurrent(): the runner of this system unless a test installs one.
    // Older names of the same.
    static ScriptRunner& shared() { return current(); }
    static void setShared(ScriptRunner* runner) { setCurrent(runner); }

  private:
    friend class Replaceable<ScriptRunner>;
    static std::shared_ptr<ScriptRunner> makeDefault();
};

// This system has no scripting bridge to other applications: every script
// fails with the same answer, which callers handle like any failed script.
class UnsupportedScriptRunner : public ScriptRunner {
  public:
    static constexpr int kUnsupported = -1708;
    ScriptResult run(const QString& script) override;
};
