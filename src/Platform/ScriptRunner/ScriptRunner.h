#pragma once
// Drives another application so that its current selection takes a font.
// The applications of this system are driven through their own interfaces:
// LibreOffice through UNO, Inkscape through its actions on the session bus.
// The script texts written for the other platform's applications have no
// interpreter here and end as unsupported. A runner blocks its caller while
// it works, within a bound, so it is called off the main thread.

#include "Platform/Replaceable.h"

#include <QString>
#include <memory>

struct ScriptResult {
    bool ok = false;
    QString output;        // the script's result as text
    QString errorMessage;  // the failure's description; empty on success
    int errorNumber = 0;
    // The name is set, but the application reads its fonts only when it
    // starts: it shows the font after a restart.
    bool shownAfterRestart = false;

    static ScriptResult failure(const QString& message, int number = -1) {
        ScriptResult result;
        result.errorMessage = message;
        result.errorNumber = number;
        return result;
    }
};

// What a running application is asked to set on its current selection. Every
// name reaches the application as a value, never inside a script or command.
struct AppFontRequest {
    enum class App { LibreOffice, Inkscape };
    App app = App::LibreOffice;
    qint64 pid = 0;    // the process that owns the application's window
    QString family;    // the family name the font stores
    int weight = 400;  // CSS weight of the style: 400 regular, 700 bold
    bool italic = false;
};

class ScriptRunner : public Replaceable<ScriptRunner> {
  public:
    static constexpr int kUnsupported = -1708;
    static constexpr int kFailed = -1;  // ScriptResult::failure's default

    virtual ~ScriptRunner() = default;
    // A script text written for the other platform's scripting bridge.
    virtual ScriptResult run(const QString& script) = 0;
    virtual ScriptResult setFont(const AppFontRequest& request) = 0;

    // current() / setCurrent(): the runner of this system unless a test installs one.
    // Older names of the same.
    static ScriptRunner& shared() { return current(); }
    static void setShared(ScriptRunner* runner) { setCurrent(runner); }

  private:
    friend class Replaceable<ScriptRunner>;
    static std::shared_ptr<ScriptRunner> makeDefault();
};

// This system's runner: script texts are unsupported, fonts go to LibreOffice
// and Inkscape through their drivers.
class DesktopScriptRunner : public ScriptRunner {
  public:
    ScriptResult run(const QString& script) override;
    ScriptResult setFont(const AppFontRequest& request) override;
};
