#pragma once
// Helpers shared by every test program. Each test runs in its own process
// (CTest), under its own temporary HOME and XDG folders set up by TestMain.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <ostream>

class QWidget;

namespace testing_support {

// ms stretched by VELVO_TEST_TIME_SCALE: instrumented builds run several times slower.
int scaledMs(int ms);
// Runs the event loop until cond() holds or timeoutMs (scaled) passes; returns cond().
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 15000);
// Sends a request to the service (the stand-in) on the program's transport and
// waits for its answer: by then the answers the service gave before it have come,
// and what they set off at once has run. A check that an answer changed nothing
// waits for this, not for a time.
void requestsSentSoFarAnswered();
// Runs the event loop for ms milliseconds (scaled): the time given to something
// that must not happen grows with the time things take.
void spin(int ms);
// Removes dir with everything in it, only when it is an absolute path strictly
// below root; anything else (empty, relative, root itself, outside it) is left
// alone and false returned. A folder named by a variable that was not set would
// otherwise be the working folder.
bool removeFolderBelow(const QString& dir, const QString& root);
// Path of a file under tests/fixtures.
QString fixture(const QString& relative);
// The temporary HOME of this test process.
QString testHome();
// Every file below dir (hidden ones too), relative to dir, sorted.
QStringList relativeFilesUnder(const QString& dir);
// The HTTP status (0: no answer) and body of a GET of url, waited for.
struct HttpGot {
    int status = 0;
    QByteArray body;
};
HttpGot httpGet(const QString& url);
// Grabs the widget offscreen and saves it as <screenshot dir>/<name>.png; returns the path.
QString grabToPng(QWidget* widget, const QString& name);

}  // namespace testing_support

using testing_support::waitUntil;

// Lets GoogleTest print QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
