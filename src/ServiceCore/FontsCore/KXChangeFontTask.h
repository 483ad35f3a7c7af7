#pragma once
// One change-font task: set the font of one path in the frontmost supported
// application. It reads the font's names, waits for the font to be usable,
// builds and runs the application's script, reports the timing and any script
// error to the service, and ends with exactly one "endcellloading" for its
// path, whatever happens on the way. Each task keeps its own state, so tasks
// running side by side do not disturb each other.

#include "Platform/ScriptRunner/ScriptRunner.h"
#include "ServiceCore/FontsCore/KXAppChooser.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class KXChangeFontTask : public std::enable_shared_from_this<KXChangeFontTask> {
  public:
    struct Timing {
        int fontWaitIntervalMs = 200;  // between two lookups of a font not yet usable
        int fontWaitRetries = 10;      // more waits than this and the script runs anyway
        int sketchSettleMs = 3000;     // between installing the plug-in and clicking it
    };
    static Timing timing();
    static void setTiming(const Timing& timing);  // tests

    static std::shared_ptr<KXChangeFontTask> create(const QString& path);

    QString path() const { return m_path; }

    // The whole road: choose the application, read the names, wait, run.
    void start();
    // The wait for the font named by the names' "pName", then the script.
    void waitForFont(int appType, const QVariantMap& names);
    // Builds and runs the script of appType, or ends at once for none.
    void setTextFont(int appType, const QVariantMap& names);
    // Installs the Sketch plug-in for the font, then clicks it.
    void setSketchFont(const QString& postScriptName);
    // Runs a script on a background thread, reports and ends the task.
    void runScript(const QString& script);
    // Asks a running application of this system for the font, likewise.
    void setApplicationFont(const AppFontRequest& request);

    // What the application is asked to set for the font the names describe.
    static AppFontRequest fontRequest(int appType, qint64 pid, const QVariantMap& names);
    // The CSS weight and slant a style name speaks of ("Bold Italic": 700, true).
    static std::pair<int, bool> weightAndSlant(const QString& styleName);

  private:
    explicit KXChangeFontTask(QString path) : m_path(std::move(path)) {}
    void lookUpFont(int appType, const QVariantMap& names);
    void runInBackground(const QString& logText, std::function<ScriptResult()> work);
    void tellShownAfterRestart(const QVariantMap& names) const;
    void reportScriptError(const QString& errorMessage);
    void reportTiming();
    void finish();

    QString m_path;
    QString m_appName;
    qint64 m_appPid = 0;
    QVariantMap m_names;
    int m_retries = 0;
    QElapsedTimer m_waitStart;
    std::atomic<bool> m_finished{false};
};
