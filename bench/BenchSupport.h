#pragma once
// What the benchmarks share: the catalogue they measure (the file named by
// VELVO_BENCH_CATALOGUE, or one generated at VELVO_BENCH_FONTS fonts), the
// choices their queries make, taken from that catalogue and checked against
// it, the floor program every catalogue figure is paired with, the machine's
// load, and the closing lines that judge each figure against its goal.

#include "Home/HomeData/KXFontEntry.h"
#include "Platform/Json/Json.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double maxOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

inline double minOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// "min A, median B, max C ms" of the figures, one decimal each.
inline QString spread(const std::vector<double>& v) {
    return QStringLiteral("min %1, median %2, max %3 ms")
        .arg(minOf(v), 0, 'f', 1)
        .arg(median(v), 0, 'f', 1)
        .arg(maxOf(v), 0, 'f', 1);
}

// Page faults of this process so far (minor ones: fresh pages).
inline qint64 pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The run-queue load averages over 1, 5 and 15 minutes.
inline QString machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("load unknown");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() < 3 ? QStringLiteral("load unknown")
                            : QStringLiteral("load %1 %2 %3")
                                  .arg(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]),
                                       QString::fromLatin1(parts[2]));
}

// The closing lines: each figure with its goal and verdict, or with the ratio
// to what it was paired with when it has no goal; the load when it was taken.
class Report {
  public:
    static Report& instance() {
        static Report report;
        return report;
    }
    // A figure against an upper bound.
    void goal(const QString& what, double figure, double bound, const QString& unit) {
        m_lines << QStringLiteral("%1: %2 %3, goal <= %4 %3: %5 (%6)")
                       .arg(what, number(figure), unit, number(bound),
                            figure <= bound ? QStringLiteral("met") : QStringLiteral("MISSED"),
                            machineLoad());
    }
    // A figure without a goal, beside the one it was paired with; ratio: the
    // median of the pairs' ratios where there were pairs, else the ratio of the figures.
    void paired(const QString& what, double figure, const QString& unit, const QString& other,
                double otherFigure, double ratio = -1) {
        if (ratio < 0) ratio = otherFigure > 0 ? figure / otherFigure : 0;
        m_lines << QStringLiteral("%1: %2 %3, %4 %5 %3, ratio %6 (%7)")
                       .arg(what, number(figure), unit, other, number(otherFigure), number(ratio),
                            machineLoad());
    }
    void note(const QString& line) { m_lines << line; }
    void print() const {
        if (m_lines.isEmpty()) return;
        std::printf("\n");
        for (const QString& line : m_lines) std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

  private:
    static QString number(double v) { return QString::number(v, 'g', std::fabs(v) >= 100 ? 5 : 3); }
    QStringList m_lines;
};

// Folders a run made for itself: removed when it fails (a run that ends
// normally removes them as its objects go).
inline QStringList& madeFolders() {
    static QStringList folders;
    return folders;
}

// A figure that cannot be trusted ends the whole run with a message and a
// non-zero status, never as a quiet line in the table. The lines measured
// before it are printed all the same, and the run's folders removed.
[[noreturn]] inline void fail(const QString& why) {
    Report::instance().print();
    std::fprintf(stderr, "benchmark failed: %s\n", why.isEmpty() ? "(no reason given)" : qPrintable(why));
    std::fflush(stderr);
    for (const QString& folder : madeFolders()) QDir(folder).removeRecursively();
    std::exit(1);
}

// ---- the private home ------------------------------------------------------

// The environment with HOME and the XDG folders under root (made here), so a
// benchmark and the programs it starts read and write nothing of the user's.
inline QProcessEnvironment privateHome(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root);
    for (const auto& [var, sub] :
         {std::pair{"XDG_CONFIG_HOME", "/.config"}, std::pair{"XDG_DATA_HOME", "/.local/share"},
          std::pair{"XDG_CACHE_HOME", "/.cache"}, std::pair{"XDG_STATE_HOME", "/.local/state"},
          std::pair{"XDG_RUNTIME_DIR", "/run"}}) {
        QDir().mkpath(root + sub);
        env.insert(var, root + sub);
    }
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

// The same for this process (and what it starts); before the application object.
inline void usePrivateHome(const QString& root) {
    madeFolders() << root;
    const QProcessEnvironment env = privateHome(root);
    for (const char* var :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        setenv(var, QFile::encodeName(env.value(var)).constData(), 1);
}

// ---- programs started --------------------------------------------------------

// Starts program in env and returns the milliseconds until its output held
// line (negative when it did not within timeoutMs); atLine sees the process
// at that moment. The program is ended afterwards, untimed.
inline double timeUntilOutput(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& env, const QByteArray& line, int timeoutMs,
                              const std::function<void(const QProcess&)>& atLine = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray output;
    double ms = -1;
    while (timer.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        output += process.readAllStandardOutput();
        if (output.contains(line)) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            if (atLine) atLine(process);
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return ms;
}

// ---- this program started again as a child ---------------------------------

// What a child run prints: one line of JSON, read by runChild.
inline void printChildResult(const QVariantMap& result) {
    std::printf("%s\n", Json::write(result).constData());
    std::fflush(stdout);
}

struct ChildRun {
    QVariantMap result;    // what it printed with printChildResult
    double processMs = 0;  // the whole process, start to exit
};

// This program started again with arguments that make it a child run (in env,
// which the child inherits from this process when empty); fails the run, with
// the child's error output, when it fails or has not ended within timeoutMs.
inline ChildRun runChild(const QStringList& arguments, const QProcessEnvironment& env = {},
                         int timeoutMs = 300000) {
    QProcess child;
    if (!env.isEmpty()) child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();  // the run ends here: leave no child behind
        child.waitForFinished(3000);
        fail(QStringLiteral("the child run %1 failed: %2")
                 .arg(arguments.join(u' '), QString::fromLocal8Bit(child.readAllStandardError()).trimmed()));
    }
    ChildRun run;
    run.processMs = double(clock.nsecsElapsed()) / 1e6;
    run.result = Json::parse(child.readAllStandardOutput()).toMap();
    return run;
}

// ---- the catalogue ---------------------------------------------------------

inline int fontsAsked() {
    const int asked = qEnvironmentVariableIntValue("VELVO_BENCH_FONTS");
    return asked > 0 ? asked : 50000;
}

// Puts the catalogue to measure at dest: a copy of VELVO_BENCH_CATALOGUE, or
// one written by the project's generator (beside the benchmarks, or
// VELVO_CATALOGUE_GEN) at VELVO_BENCH_FONTS fonts. Fails the run otherwise.
inline void prepareCatalogue(const QString& dest) {
    QFile::remove(dest);
    const QString given = qEnvironmentVariable("VELVO_BENCH_CATALOGUE");
    if (!given.isEmpty()) {
        if (!QFile::copy(given, dest)) fail(QStringLiteral("cannot copy the catalogue %1").arg(given));
        QFile::setPermissions(dest, QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    QString generator = qEnvironmentVariable("VELVO_CATALOGUE_GEN");
    if (generator.isEmpty())
        generator = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/velvo-catalogue-gen");
    QProcess gen;
    gen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gen.start(generator, {"--out", dest, "--count", QString::number(fontsAsked()), "--fonts",
                          "/usr/share/fonts/truetype"});
    if (!gen.waitForFinished(-1) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0 ||
        QFileInfo(dest).size() == 0)
        fail(QStringLiteral("cannot generate a catalogue with %1").arg(generator));
}

// One number from the catalogue by plain SQL; fails the run on an error.
// A list as it shows its fonts: each entry's font ids in order, entries in
// order; a digest of it, so that a child process can report it in a line.
inline QString orderDigest(const KXFontEntryList& list) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const KXFontEntry& entry : list) {
        for (size_t i = 0; i < entry.fonts.size(); ++i) {
            const int id = entry.fonts.fontid(i);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&id), sizeof id));
        }
        hash.addData(QByteArrayView("|", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The same statement read from the file in one, by a manager of its own that
// holds no rows read before (no kept rows, no parts, no names index): what
// the list must show, ids and order.
inline KXFontEntryList readInOne(const QString& catalogue, KXSqlQuery query) {
    query.whole = {};
    query.keep = false;
    query.channel.clear();
    query.ticket = 0;
    KXBaseDBManager fresh(catalogue);
    return fresh.soringDataBySqlString(query);
}

inline qint64 countIn(const QString& catalogue, const QString& sql, const QVariantList& values = {}) {
    SqliteDatabase db;
    if (!db.open(catalogue, SqliteDatabase::Mode::ReadOnly)) fail(db.lastError());
    SqliteStatement stmt = db.prepare(sql);
    if (!stmt.isValid() || !stmt.bindAll(values) || stmt.step() != SqliteStatement::Step::Row)
        fail(QStringLiteral("%1: %2").arg(sql, db.lastError()));
    return stmt.int64Value(0);
}

// What the queries of the benchmarks choose, read from the catalogue measured
// so that no choice depends on how a catalogue was made.
struct CatalogueChoices {
    qint64 rows = 0;
    QString webOrder;        // font ids, comma-ended, as a signed-in user's web list
    QString recommendation;  // font ids, comma-ended, as the service recommends
    qint64 maxFontId = 0;
    QStringList commonTags;  // the three tags most rows carry
    QString narrowTag;       // a tag about one row in fifteen carries (VELVO_BENCH_TAG_SHARE), not one of the above
    QString nameCharacter;   // a character about one font name in ten holds
    QStringList typedWords;  // words a user types: a keyword, and a piece of a name no keyword holds
    QString busiestLetter;   // the letter (either case, as LIKE folds) found in the most names
    QString busiestCjk;      // the CJK character found in the most names

    QVariantMap toMap() const {
        return {{"rows", rows},
                {"webOrder", webOrder},
                {"recommendation", recommendation},
                {"maxFontId", maxFontId},
                {"commonTags", commonTags},
                {"narrowTag", narrowTag},
                {"nameCharacter", nameCharacter},
                {"typedWords", typedWords},
                {"busiestLetter", busiestLetter},
                {"busiestCjk", busiestCjk}};
    }
    static CatalogueChoices fromMap(const QVariantMap& map) {
        CatalogueChoices c;
        c.rows = map.value("rows").toLongLong();
        c.webOrder = map.value("webOrder").toString();
        c.recommendation = map.value("recommendation").toString();
        c.maxFontId = map.value("maxFontId").toLongLong();
        c.commonTags = map.value("commonTags").toStringList();
        c.narrowTag = map.value("narrowTag").toString();
        c.nameCharacter = map.value("nameCharacter").toString();
        c.typedWords = map.value("typedWords").toStringList();
        c.busiestLetter = map.value("busiestLetter").toString();
        c.busiestCjk = map.value("busiestCjk").toString();
        return c;
    }
};

// Every step-th of ids, at most n of them, comma-ended as the lists are.
inline QString sampleIds(const QStringList& ids, int step, int n) {
    QString list;
    for (qsizetype i = step / 2; i < ids.size() && n > 0; i += step, --n) list += ids[i] + ',';
    return list;
}

// The key whose count is nearest to share of total.
inline QString nearestShare(const QHash<QString, qint64>& counts, double share, qint64 total,
                            const QStringList& skip = {}) {
    QString best;
    double bestDistance = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (skip.contains(it.key())) continue;
        const double distance = std::fabs(double(it.value()) - share * double(total));
        if (best.isEmpty() || distance < bestDistance || (distance == bestDistance && it.key() < best)) {
            best = it.key();
            bestDistance = distance;
        }
    }
    return best;
}

// A character of text that can stand in a LIKE pattern as itself.
inline bool plainCharacter(QChar c) {
    return !c.isSpace() && !c.isDigit() && c != '%' && c != '_' && !c.isSurrogate();
}

inline CatalogueChoices readChoices(const QString& catalogue) {
    CatalogueChoices c;
    SqliteDatabase db;
    if (!db.open(catalogue, SqliteDatabase::Mode::ReadOnly)) fail(db.lastError());
    QHash<QString, qint64> tagRows, characterRows, letterRows, cjkRows;
    QStringList names, ids;
    SqliteStatement fonts = db.prepare(QStringLiteral("SELECT fontid, tags, fontname FROM fp_fonts"));
    if (!fonts.isValid()) fail(QStringLiteral("%1: no fp_fonts (%2)").arg(catalogue, db.lastError()));
    while (fonts.step() == SqliteStatement::Step::Row) {
        ++c.rows;
        ids << fonts.textValue(0);
        c.maxFontId = std::max(c.maxFontId, fonts.int64Value(0));
        for (const QString& tag : fonts.textValue(1).split(',', Qt::SkipEmptyParts))
            if (tag != QLatin1String("vip")) ++tagRows[tag];  // the member mark, not a tag one chooses
        const QString name = fonts.textValue(2);
        names << name;
        QSet<QChar> seen;
        QSet<QChar> seenFolded;
        for (QChar ch : name) {
            if (plainCharacter(ch) && !seen.contains(ch)) {
                seen.insert(ch);
                ++characterRows[QString(ch)];
                if (ch >= QChar(0x4E00) && ch <= QChar(0x9FFF)) ++cjkRows[QString(ch)];
            }
            const QChar folded = ch.toLower();
            if (folded >= 'a' && folded <= 'z' && !seenFolded.contains(folded)) {
                seenFolded.insert(folded);
                ++letterRows[QString(folded)];
            }
        }
    }
    if (c.rows == 0) fail(QStringLiteral("%1: fp_fonts holds no row").arg(catalogue));

    c.webOrder = sampleIds(ids, 97, 50);
    c.recommendation = sampleIds(ids, 250, 200);

    QStringList byCount = tagRows.keys();
    std::sort(byCount.begin(), byCount.end(), [&](const QString& a, const QString& b) {
        return tagRows[a] != tagRows[b] ? tagRows[a] > tagRows[b] : a < b;
    });
    c.commonTags = byCount.mid(0, 3);
    const double tagShare = qEnvironmentVariable("VELVO_BENCH_TAG_SHARE").toDouble();
    c.narrowTag = nearestShare(tagRows, tagShare > 0 ? tagShare : 1.0 / 15, c.rows, c.commonTags);
    c.nameCharacter = nearestShare(characterRows, 0.1, c.rows);
    c.busiestLetter = nearestShare(letterRows, 1.0, c.rows);
    c.busiestCjk = nearestShare(cjkRows, 1.0, c.rows);
    if (c.commonTags.isEmpty() || c.narrowTag.isEmpty() || c.nameCharacter.isEmpty())
        fail(QStringLiteral("%1: no tags or names to choose from").arg(catalogue));

    // A keyword of the catalogue, and three characters of a name from the
    // first one no keyword holds (what only a scan of the names answers).
    QString allKeywords;
    // In the table's own order: a catalogue need not have an id column.
    SqliteStatement keywords = db.prepare(QStringLiteral("SELECT keyword FROM fp_keyword ORDER BY rowid"));
    if (!keywords.isValid())
        fail(QStringLiteral("%1: cannot read the keywords (%2)").arg(catalogue, db.lastError()));
    for (;;) {
        const SqliteStatement::Step step = keywords.step();
        if (step == SqliteStatement::Step::Error)
            fail(QStringLiteral("%1: cannot read the keywords (%2)").arg(catalogue, db.lastError()));
        if (step != SqliteStatement::Step::Row) break;
        const QString keyword = keywords.textValue(0);
        if (c.typedWords.isEmpty() && keyword.size() >= 3 &&
            std::all_of(keyword.begin(), keyword.end(), plainCharacter))
            c.typedWords << keyword;
        allKeywords += keyword + '\n';
    }
    auto typeable = [](QChar ch) { return !ch.isSpace() && !ch.isSurrogate() && ch != '%' && ch != '_'; };
    auto namePiece = [&](const QString& name) {
        for (qsizetype i = 0; i + 3 <= name.size(); ++i) {
            const QString piece = name.mid(i, 3);
            if (!allKeywords.contains(piece.at(0), Qt::CaseInsensitive) &&
                std::all_of(piece.begin(), piece.end(), typeable))
                return piece;
        }
        return QString();
    };
    // From the middle of the file on, the first name that has such a piece.
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString piece = namePiece(names.at((names.size() / 2 + k) % names.size()));
        if (!piece.isEmpty()) {
            c.typedWords << piece;
            break;
        }
    }
    if (c.typedWords.isEmpty()) fail(QStringLiteral("%1: no keyword or name to type").arg(catalogue));
    return c;
}

// The choices of the catalogue at path, read once per process tree: a child
// started by a benchmark finds them in its environment.
inline const CatalogueChoices& choices(const QString& catalogue = {}) {
    static const CatalogueChoices c = [&] {
        const QByteArray inherited = qgetenv("VELVO_BENCH_CHOICES");
        if (!inherited.isEmpty()) return CatalogueChoices::fromMap(Json::parse(inherited).toMap());
        if (catalogue.isEmpty()) fail(QStringLiteral("no catalogue to choose from"));
        CatalogueChoices read = readChoices(catalogue);
        qputenv("VELVO_BENCH_CHOICES", Json::write(read.toMap()));
        return read;
    }();
    return c;
}

// ---- the floor -------------------------------------------------------------

struct FloorRun {
    double ms = 0;         // in process: open to the last row in memory
    double cpuMs = 0;      // CPU time over the same span
    double processMs = 0;  // the whole process, start to exit
    qint64 rows = 0;
};

// One run of the floor program (built beside the benchmarks) on catalogue.
inline FloorRun runFloor(const QString& catalogue) {
    QProcess floor;
    QElapsedTimer clock;
    clock.start();
    floor.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velvo-catalogue-floor"),
                {catalogue});
    if (!floor.waitForFinished(-1) || floor.exitStatus() != QProcess::NormalExit || floor.exitCode() != 0)
        fail(QStringLiteral("the floor program failed: %1")
                 .arg(QString::fromLocal8Bit(floor.readAllStandardError()).trimmed()));
    FloorRun run;
    run.processMs = double(clock.nsecsElapsed()) / 1e6;
    const QStringList out = QString::fromLatin1(floor.readAllStandardOutput()).simplified().split(' ');
    run.rows = out.value(1).toLongLong();
    run.ms = out.value(3).toDouble();
    run.cpuMs = out.value(5).toDouble();
    return run;
}

}  // namespace bench
