// A user with many fonts of their own: N font files in ~/.local/share/fonts
// (300, 3,000 and 10,000 by default; VELVO_BENCH_OWN_FONTS=300,3000 to choose),
// made at run time from fonts of this machine, each copy renamed in its name
// table. For each N, in a private HOME:
//   - `fc-cache -f` on the folder, timed; its caches are then removed again;
//   - the program's first start after the fonts were added (offscreen, against
//     the stand-in): the time to the main window and the longest stretch in
//     which the main thread did not wait for events once the launch window was
//     up; then a later start (caches written) beside a start with no own fonts;
//   - the local list as My fonts shows it (the program's row view in a table,
//     every font a row): 60 wheel notches in 3 s, the main thread's stretches
//     over 16 ms, the longest, and how long a row waited for its own face.
// The main thread is watched from outside by sampling what it waits in
// (/proc/<thread>/syscall): waiting in poll is the event loop at rest. In the
// child runs (the wheel, the sign-in and click) each turn of the event loop is
// a stretch of its own.
// Prints MISSED against the goals.

#include "BenchSupport.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeServicesSetup.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/MyFonts/KXMyFontslistCell.h"
#include "Platform/FontServices/FontCacheWarmUp.h"
#include "Platform/UI/Fonts/FontPreviewView.h"
#include "Platform/UI/Style/ScrollerStyle.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"
#include "standin/StandinFaceNames.h"
#include "standin/StandinServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr double kStartStretchGoalMs = 100;
constexpr double kFrameMs = 16;
constexpr double kFaceWaitGoalMs = 200;
constexpr double kFcCacheMarginMs = 2000;
constexpr double kLaterStartRatio = 1.10;
constexpr int kNotches = 60;
constexpr int kWheelMs = 3000;

// ---- the main thread, watched from another thread ---------------------------

// One stretch in which the main thread did not wait for events, in ms: its
// start (the sampler's clock), its length, and of that the time it ran on a
// core and the time it waited for one (a loaded machine's share).
struct Stretch {
    double start = 0, length = 0, cpu = 0, queued = 0;
    int syscall = -1;  // a call it was seen waiting in (a lock, a file), -1 for none
};

// Turns of this thread's event loop, counted at the dispatcher's hooks (before
// it may block, after it woke): events handled one after another without a
// wait in between are told apart by these.
class EventLoopTurns {
  public:
    EventLoopTurns() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher) bench::fail("no event dispatcher to count the loop's turns");
        for (auto signal : {&QAbstractEventDispatcher::aboutToBlock, &QAbstractEventDispatcher::awake})
            QObject::connect(dispatcher, signal, &m_context, [this] { ++m_turns; });
    }
    const std::atomic<quint64>* counter() const { return &m_turns; }

  private:
    QObject m_context;
    std::atomic<quint64> m_turns{0};
};

// Samples every half millisecond whether a thread waits in poll (the event
// loop at rest); anything else (running, page faults, locks, files) is a
// stretch. Given the loop's turns (a sampler in the watched process), a
// stretch also ends where a turn ends, so each turn's events count alone.
class StretchSampler {
  public:
    explicit StretchSampler(QString syscallFile, const std::atomic<quint64>* turns = nullptr)
        : m_file(std::move(syscallFile)), m_turns(turns) {
        m_schedFile = m_file;
        m_schedFile.replace(QStringLiteral("/syscall"), QStringLiteral("/schedstat"));
        m_thread = std::thread([this] { run(); });
    }
    ~StretchSampler() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // Stretches that ended after fromMs and began before toMs, cut to fromMs.
    std::vector<Stretch> between(double fromMs, double toMs = 1e300) const {
        std::lock_guard lock(m_mutex);
        std::vector<Stretch> out;
        for (const Stretch& s : m_stretches)
            if (s.start + s.length >= fromMs && s.start < toMs) {
                Stretch cut = s;
                cut.length -= std::max(0.0, fromMs - s.start);
                out.push_back(cut);
            }
        return out;
    }
    // Stretches that ended after fromMs (the sampler's clock), in ms.
    std::vector<double> stretchesFrom(double fromMs) const { return lengths(between(fromMs)); }
    // Stretches that ended after fromMs and began before toMs, in ms.
    std::vector<double> stretchesBetween(double fromMs, double toMs) const {
        return lengths(between(fromMs, toMs));
    }
    // When the longest stretch that ended after fromMs began (the sampler's clock); -1 for none.
    double longestStartFrom(double fromMs) const {
        const std::vector<Stretch> all = between(fromMs);
        double at = -1, length = -1;
        for (const Stretch& s : all)
            if (s.length > length) {
                length = s.length;
                at = s.start;
            }
        return at;
    }
    static std::vector<double> lengths(const std::vector<Stretch>& stretches) {
        std::vector<double> out;
        for (const Stretch& s : stretches) out.push_back(s.length);
        return out;
    }
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    bool readable() const { return m_readable; }

  private:
    static QByteArray readSmall(const QByteArray& path) {
        char buffer[256];
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0) return {};
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
    // Nanoseconds run on a core and waited for one, so far.
    std::pair<double, double> schedNow(const QByteArray& path) const {
        const QList<QByteArray> fields = readSmall(path).split(' ');
        return {fields.value(0).toDouble() / 1e6, fields.value(1).toDouble() / 1e6};
    }
    void run() {
        m_clock.start();
        Stretch busy;
        bool inStretch = false;
        quint64 busyTurn = 0;
        std::pair<double, double> schedAtStart;
        const QByteArray path = QFile::encodeName(m_file);
        const QByteArray schedPath = QFile::encodeName(m_schedFile);
        const auto close = [&](double now) {
            const auto [cpu, queued] = schedNow(schedPath);
            busy.length = now - busy.start;
            busy.cpu = cpu - schedAtStart.first;
            busy.queued = queued - schedAtStart.second;
            std::lock_guard lock(m_mutex);
            m_stretches.push_back(busy);
        };
        while (!m_stop) {
            const QByteArray line = readSmall(path);
            if (line.isEmpty()) break;
            m_readable = true;
            const bool running = line.startsWith("running");
            const int nr = running ? -1 : line.split(' ').value(0).toInt();
            const bool waiting = nr == 7 || nr == 271;  // poll, ppoll
            const double now = nowMs();
            const quint64 turn = m_turns ? m_turns->load() : 0;
            if (!waiting && inStretch && turn != busyTurn) {
                inStretch = false;
                close(now);
            }
            if (!waiting && !inStretch) {
                inStretch = true;
                busy = Stretch{now};
                schedAtStart = schedNow(schedPath);
                busyTurn = turn;
            }
            if (!waiting && !running) busy.syscall = nr;
            if (waiting && inStretch) {
                inStretch = false;
                close(now);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (inStretch) close(nowMs());
    }
    QString m_file;
    const std::atomic<quint64>* m_turns = nullptr;
    QString m_schedFile;
    QElapsedTimer m_clock;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readable{false};
    mutable std::mutex m_mutex;
    std::vector<Stretch> m_stretches;
};

double longest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}
int over(const std::vector<double>& v, double bound) {
    return int(std::count_if(v.begin(), v.end(), [bound](double x) { return x > bound; }));
}

// The longest stretch's share of a core and of waiting for one.
const Stretch& longestOf(const std::vector<Stretch>& stretches) {
    static const Stretch none;
    const auto it = std::max_element(stretches.begin(), stretches.end(),
                                     [](const Stretch& a, const Stretch& b) { return a.length < b.length; });
    return it == stretches.end() ? none : *it;
}
// Stretches over bound even without their wait for a core.
int overOnCore(const std::vector<Stretch>& stretches, double bound) {
    return int(std::count_if(stretches.begin(), stretches.end(),
                             [bound](const Stretch& s) { return s.length - s.queued > bound; }));
}

// A child run's figures of its stretches, each key after prefix; with
// VELVO_BENCH_STRETCHES set, every stretch over a frame is listed on stderr
// (start, length, on a core, waiting for one, a call it waited in).
QVariantMap stretchFigures(const QString& prefix, const std::vector<Stretch>& stretches) {
    const Stretch& top = longestOf(stretches);
    if (qEnvironmentVariableIsSet("VELVO_BENCH_STRETCHES"))
        for (const Stretch& s : stretches)
            if (s.length > kFrameMs)
                std::fprintf(stderr, "%s stretch at %.0f ms: %.1f ms, %.1f on a core, %.1f queued, call %d\n",
                             qPrintable(prefix), s.start, s.length, s.cpu, s.queued, s.syscall);
    return {{prefix + "Over16", over(StretchSampler::lengths(stretches), kFrameMs)},
            {prefix + "Over16OnCore", overOnCore(stretches, kFrameMs)},
            {prefix + "Longest", top.length},
            {prefix + "LongestCpu", top.cpu},
            {prefix + "LongestQueued", top.queued}};
}

// ---- the fonts ----------------------------------------------------------------

QString psNameOf(int i) {
    return QStringLiteral("VelvoOwn%1-Regular").arg(i, 5, 10, QChar('0'));
}
QString familyOf(int i) {
    return QStringLiteral("Velvo Own %1").arg(i, 5, 10, QChar('0'));
}

// Small single-face fonts of this machine to copy.
QList<QByteArray> sourceFaces() {
    QList<QByteArray> faces;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    files.sort();
    for (const QString& path : files) {
        QFile file(path);
        if (file.size() > 800 * 1024 || !file.open(QIODevice::ReadOnly)) continue;
        faces << file.readAll();
        if (faces.size() == 4) break;
    }
    if (faces.isEmpty()) bench::fail("no TrueType font under /usr/share/fonts to copy");
    return faces;
}

void writeFonts(const QString& dir, int n) {
    QDir().mkpath(dir);
    const QList<QByteArray> faces = sourceFaces();
    for (int i = 0; i < n; ++i) {
        StandinFaceNames::Names names;
        names.family = familyOf(i);
        names.style = QStringLiteral("Regular");
        names.full = familyOf(i) + QStringLiteral(" Regular");
        names.postScript = psNameOf(i);
        const QByteArray face = StandinFaceNames::renamedFace(faces[i % faces.size()], 0, names);
        QFile out(QStringLiteral("%1/own-%2.ttf").arg(dir).arg(i));
        if (face.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(face) != face.size())
            bench::fail("cannot write the generated fonts in " + dir);
    }
}

// ---- the program's starts --------------------------------------------------

struct Start {
    double mainWindowMs = -1;
    double longestStretchMs = 0;    // once the launch window was up
    double longestStretchAtMs = 0;  // when it began, since the start
    double launchShownMs = -1;
    int stretchesOver100 = 0;
};

Start startProgram(const QString& velvo, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(velvo, {});
    if (!process.waitForStarted(10000)) bench::fail("velvo did not start: " + velvo);
    StretchSampler sampler(QStringLiteral("/proc/%1/syscall").arg(process.processId()));
    QByteArray output;
    double launchShownAt = -1;
    Start start;
    while (timer.elapsed() < 180000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(10);
        output += process.readAllStandardOutput();
        if (launchShownAt < 0 && output.contains("first window shown")) launchShownAt = sampler.nowMs();
        if (output.contains("velvo: main window shown")) {
            start.mainWindowMs = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    sampler.stop();
    if (!sampler.readable()) bench::fail("cannot watch velvo's main thread through /proc");
    if (launchShownAt >= 0) {
        stretchFigures(QStringLiteral("start"), sampler.between(launchShownAt));  // lists them when asked
        const std::vector<double> stretches = sampler.stretchesFrom(launchShownAt);
        start.longestStretchMs = longest(stretches);
        start.stretchesOver100 = over(stretches, kStartStretchGoalMs);
        start.longestStretchAtMs = sampler.longestStartFrom(launchShownAt);
        start.launchShownMs = launchShownAt;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    if (start.mainWindowMs < 0) bench::fail("velvo's main window did not show");
    return start;
}

double fcCacheMs(const QString& dir, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("fc-cache"), {QStringLiteral("-f"), dir});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) bench::fail("fc-cache failed on " + dir);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The machine's configuration, with the caches it writes in the private HOME
// (as an ordinary user's are), also when the bench runs as root: root's go to
// the machine's cache folder, where removing them is not the bench's to do.
QString homeCacheFirst(const QString& home, const QString& caches) {
    const QString path = home + "/fonts.conf";
    QFile file(path);
    const QByteArray text = QStringLiteral(
                                "<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                "<fontconfig>\n"
                                "  <cachedir>%1</cachedir>\n"
                                "  <include>/etc/fonts/fonts.conf</include>\n"
                                "</fontconfig>\n")
                                .arg(caches.toHtmlEscaped())
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        bench::fail("cannot write " + path);
    return path;
}

// Moves the folder's modification time a minute back: fontconfig's caches of
// it are then out of date, wherever they were written.
void makeCachesStale(const QString& folder) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &st) != 0) bench::fail("cannot read the time of " + folder);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 60;
    if (::utimensat(AT_FDCWD, path.constData(), times, 0) != 0)
        bench::fail("cannot set the time of " + folder);
}

QSet<QString> cacheFiles(const QString& cacheDir) {
    const QStringList names = QDir(cacheDir).entryList(QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// ---- the local list's wheel (a child run, in the private HOME) ------------

// The time a thread of this process named name ran on a core and waited for
// one so far, in ms; zeros when there is none.
std::pair<double, double> threadTimes(const QByteArray& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
        QFile sched(tasks.filePath(tid + "/schedstat"));
        if (!sched.open(QIODevice::ReadOnly)) break;
        const QList<QByteArray> fields = sched.readAll().split(' ');
        return {fields.value(0).toDouble() / 1e6, fields.value(1).toDouble() / 1e6};
    }
    return {0, 0};
}

// The event loop as the program runs it, waiting in poll between events.
void runFor(qint64 ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

struct LocalList : TableViewDataSource {
    std::vector<KXFontBaseModelPtr> records;
    int numberOfRowsInTableView(TableView*) override { return int(records.size()); }
    double heightOfRow(TableView*, int) override { return 45; }
    QWidget* viewForRow(TableView* table, int row) override {
        auto* cell = table->makeViewWithIdentifier<KXMyFontslistCell>(
            QString::fromLatin1(KXMyFontslistCell::kIdentifier));
        records[size_t(row)]->cellHeight = float(45 / 1.3);
        cell->setIsHighLight(row % 2 == 1);
        cell->setModel(records[size_t(row)]);
        return cell;
    }
};

int runWheel(int argc, char** argv, int n) {
    QApplication app(argc, argv);
    FontCacheWarmUp::start();
    FontCacheWarmUp::wait();
    ScrollerStyle::install();  // the program's scroll bars
    KXThemeManager::themeManager().setIsNight(true);
    LocalList source;
    for (int i = 0; i < n; ++i) {
        auto m = std::make_shared<KXFontBaseModel>();
        m->fontid = KXMyFontslistCell::kFirstLocalFontId + 1 + i;
        m->fontname = familyOf(i) + QStringLiteral(" Regular");
        m->ps_name = psNameOf(i);
        m->isLocalFontTag = true;
        source.records.push_back(std::move(m));
    }
    TableView table;
    table.setBackgroundColor(theme().myFontHeaderTopLineColor());  // as the page paints it
    table.resize(640, 600);
    table.setDataSource(&source);
    table.show();
    table.reloadData();
    QCoreApplication::processEvents();

    const EventLoopTurns turns;
    StretchSampler sampler(QStringLiteral("/proc/self/task/%1/syscall").arg(gettid()), turns.counter());
    QElapsedTimer clock;
    clock.start();
    QHash<int, double> cameAt;  // row → ms it came into view
    std::vector<double> faceWaits;
    QSet<int> faced;  // rows whose wait is counted: their face came, or they left the view first
    const auto look = [&] {
        const RowRange rows = table.rowsInVisibleRect();
        const double now = double(clock.nsecsElapsed()) / 1e6;
        // A row scrolled away before its face came waited as long as it was in view.
        for (auto it = cameAt.cbegin(); it != cameAt.cend(); ++it)
            if (!faced.contains(it.key()) &&
                (it.key() < rows.location || it.key() >= rows.location + rows.length)) {
                faced.insert(it.key());
                faceWaits.push_back(now - it.value());
            }
        for (int row = rows.location; row < rows.location + rows.length; ++row) {
            auto* cell = qobject_cast<KXMyFontslistCell*>(table.viewAtRow(row));
            if (!cell || faced.contains(row)) continue;
            if (!cameAt.contains(row)) cameAt.insert(row, now);
            if (cell->centerLabel()->showsFace()) {
                faced.insert(row);
                faceWaits.push_back(now - cameAt.value(row));
            }
        }
    };
    QTimer looker;
    looker.setInterval(5);
    QObject::connect(&looker, &QTimer::timeout, look);
    looker.start();
    const double from = sampler.nowMs();
    const auto workerFrom = threadTimes("fontPreviews");
    for (int notch = 0; notch < kNotches; ++notch) {
        const QPoint at = table.viewport()->rect().center();
        QWheelEvent wheel(at, table.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(table.viewport(), &wheel);
        runFor(qint64(notch + 1) * kWheelMs / kNotches - clock.elapsed());
    }
    sampler.stop();
    const std::vector<Stretch> stretches = sampler.between(from);
    // Rows still waiting for their face: they wait at least until now.
    const double end = double(clock.nsecsElapsed()) / 1e6;
    QElapsedTimer settle;
    settle.start();
    while (faced.size() < cameAt.size() && settle.elapsed() < 5000) runFor(20);
    for (auto it = cameAt.cbegin(); it != cameAt.cend(); ++it)
        if (!faced.contains(it.key())) faceWaits.push_back(end - it.value() + double(settle.elapsed()));
    const auto workerTo = threadTimes("fontPreviews");
    QVariantMap result = stretchFigures(QStringLiteral("wheel"), stretches);
    result.insert({{"faceWorkerCpu", workerTo.first - workerFrom.first},
                   {"faceWorkerQueued", workerTo.second - workerFrom.second},
                   {"rows", int(cameAt.size())},
                   {"faceWaitMax", longest(faceWaits)},
                   {"faceWaitMedian", bench::median(faceWaits)}});
    bench::printChildResult(result);
    return 0;
}

// ---- a sign-in landing and the click on My fonts (a child run) -------------

// The main window as the program opens it, with the user's fonts in the
// local-fonts table as the launch scan stores them: a sign-in lands (the
// service's answer to a password sign-in, handed on as the login window
// does), then My fonts is clicked. The main thread's stretches of each.
int runSignInAndClick(int argc, char** argv, int n, const QString& fonts) {
    QApplication app(argc, argv);
    FontCacheWarmUp::start();
    FontCacheWarmUp::wait();
    installCoreServiceAdapters();
    installKXHudAlertPresenter();
    installHomeWindowServices();
    QVariantList rows;
    for (int i = 0; i < n; ++i)
        rows << QVariantMap{{"fontid", 3000001 + i},
                            {"fontname", familyOf(i) + QStringLiteral(" Regular")},
                            {"pName", psNameOf(i)},
                            {"ttfPath", QStringLiteral("%1/own-%2.ttf").arg(fonts).arg(i)},
                            {"isLocalFont", 1}};
    KXLocalFontsAnalyzer().insertdateDataWithdDatas(rows);
    KXHomeWindow* window = KXHomeWindow::openMainWindow();
    if (!window) bench::fail("the main window did not open");
    window->resize(1000, 760);
    window->show();
    runFor(3000);

    const EventLoopTurns turns;
    StretchSampler sampler(QStringLiteral("/proc/self/task/%1/syscall").arg(gettid()), turns.counter());
    runFor(200);
    const double signInFrom = sampler.nowMs();
    bool landed = false;
    KXHTTPBUSINESS business;
    business.LoginWithName(QStringLiteral("bench@velvo.test"), QStringLiteral("secret"),
                           [&landed](const QVariantMap& answer) {
                               KXHomeNotification::post(KXHomeNotification::loginMessagePayload(
                                   answer.value(QStringLiteral("quorvel_data")).toMap()));
                               landed = true;
                           },
                           {});
    QElapsedTimer waited;
    waited.start();
    while (!landed && waited.elapsed() < 10000) runFor(10);
    if (!landed) bench::fail("the sign-in was not answered");
    runFor(2500);
    // A rest between the two, so that the click's first stretch is not counted with the sign-in.
    const double clickFrom = sampler.nowMs();
    runFor(100);
    KXHomeViewController* home = window->contentViewController();
    home->tabViewTouched(home->entry(KXHomePageIdentifier::myFonts));
    runFor(4000);
    sampler.stop();
    QVariantMap result = stretchFigures(QStringLiteral("signIn"), sampler.between(signInFrom, clickFrom));
    result.insert(stretchFigures(QStringLiteral("click"), sampler.between(clickFrom)));
    bench::printChildResult(result);
    delete window;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--wheel") == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            return runWheel(argc, argv, atoi(argv[i + 1]));
        }
    for (int i = 1; i + 2 < argc; ++i)
        if (qstrcmp(argv[i], "--click") == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            return runSignInAndClick(argc, argv, atoi(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]));
        }

    QCoreApplication app(argc, argv);
    QList<int> counts;
    const QString asked = qEnvironmentVariable("VELVO_BENCH_OWN_FONTS", QStringLiteral("300,3000,10000"));
    for (const QString& n : asked.split(u',', Qt::SkipEmptyParts)) counts << n.trimmed().toInt();
    StandinServer server;
    if (!server.start()) bench::fail("cannot start the stand-in");
    const QString velvo = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../velvo");
    bench::Report& report = bench::Report::instance();
    std::vector<std::pair<int, double>> growth;

    for (const int n : counts) {
        QTemporaryDir home(QDir::tempPath() + "/velvo-bench-own-XXXXXX");
        if (!home.isValid()) bench::fail("cannot make a private HOME");
        bench::madeFolders() << home.path();
        QProcessEnvironment env = bench::privateHome(home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELVO_SERVICE_BASE_URL", server.baseUrl());
        env.insert("VELVO_ANNOUNCE_FIRST_WINDOW", "1");
        env.insert("VELVO_ANNOUNCE_FIRST_LIST", "1");
        const QString fonts = home.path() + "/.local/share/fonts/own";
        const QString caches = home.path() + "/.cache/fontconfig";
        QDir().mkpath(fonts);
        env.insert("FONTCONFIG_FILE", homeCacheFirst(home.path(), caches));

        // A settled HOME with every other folder's cache in place, then a start with no own fonts.
        startProgram(velvo, env);
        const Start none = startProgram(velvo, env);
        const QSet<QString> before = cacheFiles(caches);

        writeFonts(fonts, n);
        const double fcCache = fcCacheMs(fonts, env);
        for (const QString& made : cacheFiles(caches) - before) QFile::remove(caches + "/" + made);
        // A cache written anywhere else holds no more: it no longer matches the folder's time.
        makeCachesStale(fonts);
        const Start first = startProgram(velvo, env);
        const Start later = startProgram(velvo, env);

        // The children print their result alone.
        QProcessEnvironment childEnv = env;
        childEnv.remove("VELVO_ANNOUNCE_FIRST_WINDOW");
        childEnv.remove("VELVO_ANNOUNCE_FIRST_LIST");
        const bench::ChildRun wheel = bench::runChild({"--wheel", QString::number(n)}, childEnv);
        const QVariantMap& w = wheel.result;
        const bench::ChildRun clicks = bench::runChild({"--click", QString::number(n), fonts}, childEnv);
        const QVariantMap& c = clicks.result;
        if (!w.contains("wheelLongest") || !c.contains("clickLongest"))
            bench::fail("a child run printed no result");

        const QString of = QStringLiteral(" (%1 own fonts)").arg(n);
        report.paired("first start, main window" + of, first.mainWindowMs, "ms", "fc-cache -f on the folder",
                      fcCache);
        report.goal("first start, main window beyond fc-cache's time" + of, first.mainWindowMs - fcCache,
                    kFcCacheMarginMs, "ms");
        report.goal("first start, longest main-thread stretch after the launch window" + of,
                    first.longestStretchMs, kStartStretchGoalMs, "ms");
        report.goal("later start, main window against none" + of, later.mainWindowMs / none.mainWindowMs,
                    kLaterStartRatio, "x");
        report.goal("local list, 60 notches: stretches over 16 ms" + of, w.value("wheelOver16").toDouble(), 0,
                    "stretches");
        report.goal("local list, 60 notches: longest stretch" + of, w.value("wheelLongest").toDouble(),
                    kFrameMs, "ms");
        report.goal(QStringLiteral("local list: longest wait for a row's own face (%1 rows)%2")
                        .arg(w.value("rows").toInt())
                        .arg(of),
                    w.value("faceWaitMax").toDouble(), kFaceWaitGoalMs, "ms");
        report.goal("sign-in landing: longest main-thread stretch" + of, c.value("signInLongest").toDouble(),
                    kFrameMs, "ms");
        report.goal("click on My fonts: longest main-thread stretch" + of, c.value("clickLongest").toDouble(),
                    kFrameMs, "ms");
        // On a loaded machine a stretch is partly a wait for a core: what the thread itself spent.
        for (const auto& [figures, prefix, what] :
             {std::tuple{&w, "wheel", "local list, 60 notches"}, std::tuple{&c, "signIn", "sign-in landing"},
              std::tuple{&c, "click", "click on My fonts"}})
            report.note(
                QStringLiteral("%1%2: longest stretch %3 ms, of it %4 ms on a core and %5 ms waiting "
                               "for one; over 16 ms without the waits: %6")
                    .arg(what, of)
                    .arg(figures->value(prefix + QStringLiteral("Longest")).toDouble(), 0, 'f', 1)
                    .arg(figures->value(prefix + QStringLiteral("LongestCpu")).toDouble(), 0, 'f', 1)
                    .arg(figures->value(prefix + QStringLiteral("LongestQueued")).toDouble(), 0, 'f', 1)
                    .arg(figures->value(prefix + QStringLiteral("Over16OnCore")).toInt()));
        // What the rows' faces waited for: the worker drawing them, or a core for it.
        report.note(
            QStringLiteral("local list%1: the face worker ran %2 ms on a core and waited %3 ms for one "
                           "from the first notch until every row had its face")
                .arg(of)
                .arg(w.value("faceWorkerCpu").toDouble(), 0, 'f', 0)
                .arg(w.value("faceWorkerQueued").toDouble(), 0, 'f', 0));
        growth.emplace_back(n, first.mainWindowMs);
        std::printf(
            "%d own fonts: fc-cache %.0f ms; first start %.0f ms (launch window at %.0f ms; longest stretch "
            "%.0f ms from %.0f ms, %d over 100 ms); "
            "later %.0f ms; none %.0f ms; wheel: %d over 16 ms, longest %.1f ms, face wait median %.0f ms\n",
            n, fcCache, first.mainWindowMs, first.launchShownMs, first.longestStretchMs,
            first.longestStretchAtMs, first.stretchesOver100, later.mainWindowMs, none.mainWindowMs,
            w.value("wheelOver16").toInt(), w.value("wheelLongest").toDouble(),
            w.value("faceWaitMedian").toDouble());
        std::fflush(stdout);
    }
    if (growth.size() > 1)
        report.paired(QStringLiteral("growth of the first start from %1 to %2 own fonts")
                          .arg(growth.front().first)
                          .arg(growth.back().first),
                      growth.back().second, "ms", "at the fewest", growth.front().second);
    server.stop();
    report.print();
    return 0;
}
