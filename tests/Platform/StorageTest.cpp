// User defaults, property lists, JSON and the configuration: values that must
// survive a restart of their store and come back as they went in.

#include "Home/HomeData/KXRecentFonts.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/CrashGuard/CrashReportStore.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "support/ChildTest.h"
#include "support/TestSupport.h"
#include "support/Warnings.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <functional>

// A second store on the same path stands for the restart: it can know only what the first one
// wrote to the file.
TEST(UserDefaults, ValuesSurviveARestartAndAbsentValuesRemoveKeys) {
    const QString path = KXPaths::defaultsFile();
    {
        UserDefaults d(path);
        d.setValue("the", "1");
        d.setValue("help_url", "https://example.invalid/help");
        d.setValue("count", 42);
        d.setValue("list", QVariantList{"a", 1});
        d.setValue("help_url", QVariant());  // an absent value removes the key
    }                                        // destruction writes what is pending
    UserDefaults again(path);
    EXPECT_EQ(again.string("the"), "1");
    EXPECT_FALSE(again.contains("help_url"));
    EXPECT_EQ(again.integer("count"), 42);
    EXPECT_EQ(again.list("list").size(), 2);
    EXPECT_EQ(again.string("missing", "fallback"), "fallback");
}

TEST(UserDefaults, ChangesReachTheFileWithoutAnExplicitSynchronize) {
    UserDefaults d(KXPaths::defaultsFile());
    d.setValue("sortingSelected", "默认排序");
    // Polls the file itself, as the store would answer from memory whether or not it had written
    // anything.
    EXPECT_TRUE(waitUntil([&] {
        QFile f(d.path());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("默认排序");
    }));
    d.setValue("the", "0");
    d.reload();  // dropping memory must not lose what was written
    // The wait above has shown this value to be in the file, so it must be there after the reload.
    EXPECT_EQ(d.string("sortingSelected"), "默认排序");
}

TEST(UserDefaults, AnUnreadableFileStartsEmpty) {
    const QString path = KXPaths::ensureDir(KXPaths::configHome() + "/velvo") + "/defaults.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    // Closed before the store opens the path, so the broken text is really in the file by then.
    f.close();
    UserDefaults d(path);
    EXPECT_TRUE(d.all().isEmpty());
    d.setValue("a", "b");
    // A file that could not be read must not block later saving: the store replaces it with a
    // valid one, which the next store reads.
    EXPECT_TRUE(d.synchronize());
    UserDefaults again(path);
    EXPECT_EQ(again.string("a"), "b");
}

TEST(PropertyList, RoundTripsEveryValueKind) {
    // The data value gives its length, 3, because it starts with a zero byte; without the length
    // the array would end there and be empty. The date has whole seconds and is in UTC, since a
    // property list keeps no fractions of a second.
    const QVariantMap value{
        {"text", "中文 & <xml>"},
        {"int", qint64(-42)},
        {"real", 2.5},
        {"yes", true},
        {"no", false},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"date", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC)},
        {"list", QVariantList{"a", QVariantMap{{"k", "v"}}, QVariantList{}}},
        {"empty", QVariantMap{}},
    };
    // Nothing here makes the folder "sub", so the write has to create it.
    const QString path = KXPaths::cacheDir() + "/sub/test.plist";
    ASSERT_TRUE(PropertyList::write(path, value));
    const QVariantMap back = PropertyList::read(path).toMap();
    EXPECT_EQ(back.value("text").toString(), "中文 & <xml>");
    EXPECT_EQ(back.value("int").toLongLong(), -42);
    EXPECT_DOUBLE_EQ(back.value("real").toDouble(), 2.5);
    EXPECT_TRUE(back.value("yes").toBool());
    EXPECT_FALSE(back.value("no").toBool());
    EXPECT_EQ(back.value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(back.value("date").toDateTime(), value.value("date").toDateTime());
    EXPECT_EQ(back.value("list").toList().at(1).toMap().value("k").toString(), "v");
    EXPECT_TRUE(back.contains("empty"));
}

TEST(PropertyList, BrokenInputGivesNothing) {
    QString error;
    // The string element is never closed, so the text is not well-formed XML. The result is
    // invalid and the reason goes into the error argument, which may be left out, as the next call
    // does.
    EXPECT_FALSE(PropertyList::parse("<plist><dict><key>a</key><string>b</dict>", &error).isValid());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(PropertyList::parse("not xml").isValid());
    EXPECT_FALSE(PropertyList::read("/nonexistent/file.plist").isValid());
}

TEST(Json, TolerantReadersAndBareValues) {
    // One input with the number and the text expected of it; -1 is the fallback passed to toInt,
    // so it marks the inputs that hold no number.
    struct Case {
        QVariant in;
        qint64 asInt;
        QString asText;
    } cases[] = {
        {QVariant(12), 12, "12"},
        {QVariant("12"), 12, "12"},
        {QVariant(12.0), 12, "12"},
        {QVariant(" 7 "), 7, " 7 "},
        {QVariant("x"), -1, "x"},
        {QVariant(), -1, ""},
        {QVariant::fromValue(nullptr), -1, ""},
    };
    // For example, " 7 " gives the number 7 while its text keeps both spaces, and 12.0 reads as
    // "12" without a decimal point. An invalid value and a null both give the fallback and an
    // empty text.
    for (const auto& c : cases) {
        EXPECT_EQ(Json::toInt(c.in, -1), c.asInt) << c.in.toString().toStdString();
        EXPECT_EQ(Json::toText(c.in), c.asText);
    }
    EXPECT_EQ(Json::parse("42").toInt(), 42);
    EXPECT_EQ(Json::parse("\"a/b\"").toString(), "a/b");
    EXPECT_FALSE(Json::parse("{\"a\":").isValid());
    EXPECT_FALSE(Json::parse("").isValid());
    // Slashes are written as they are, with no backslash, and no white space is added.
    EXPECT_EQ(Json::write(QVariantMap{{"p", "/usr/share"}}), QByteArray("{\"p\":\"/usr/share\"}"));
}

// Goes up the order of precedence: the default in the call answers when nothing sets the key, an
// override is returned once set, and the environment beats the override. The variable's name is
// VELVO_ and the key in capitals: service_base_url is read from VELVO_SERVICE_BASE_URL.
TEST(AppConfig, EnvironmentAndOverridesWinOverTheFile) {
    EXPECT_EQ(AppConfig::string("no_such_key", "dflt"), "dflt");
    AppConfig::setOverride("service_base_url", "http://127.0.0.1:1/");
    EXPECT_EQ(AppConfig::string("service_base_url"), "http://127.0.0.1:1/");
    qputenv("VELVO_SERVICE_BASE_URL", "http://127.0.0.1:2/");
    EXPECT_EQ(AppConfig::string("service_base_url"), "http://127.0.0.1:2/");
    // Both settings belong to the whole process, so they are withdrawn for the tests that run
    // after this one.
    qunsetenv("VELVO_SERVICE_BASE_URL");
    AppConfig::setOverride("service_base_url", QVariant());
}

TEST(KXPaths, FollowTheXdgVariables) {
    EXPECT_TRUE(KXPaths::cacheDir().startsWith(testing_support::testHome()));
    EXPECT_TRUE(KXPaths::fontsDownloadDir().endsWith("/velvo/KXFonts"));
    EXPECT_TRUE(KXPaths::userFontsDir().endsWith("/.local/share/fonts"));
    EXPECT_TRUE(KXPaths::logsDir("velvo").endsWith("/velvo/KXMLog/Logs/velvo"));
    // The XDG rules accept absolute paths only, so a relative value counts as not set.
    qputenv("XDG_CACHE_HOME", "relative/ignored");
    EXPECT_TRUE(KXPaths::cacheHome().startsWith(testing_support::testHome()));
}

TEST(KXPaths, DocumentsFollowTheUsersFolderSettings) {
    const QString home = testing_support::testHome();
    const QString settings = KXPaths::ensureDir(KXPaths::configHome()) + "/user-dirs.dirs";
    const struct {
        QByteArray line;  // of user-dirs.dirs; none: no file
        QString expected;
    } cases[] = {
        {{}, home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home + "/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", home + "/Documents"},    // the home itself: not set
        {"XDG_DOCUMENTS_DIR=\"relative\"", home + "/Documents"},  // not meant
        {"XDG_DOWNLOAD_DIR=\"$HOME/Dl\"", home + "/Documents"},
    };
    // The folder is asked for anew in each round, so documentsDir must follow the file as it
    // changes and not keep an earlier answer. "/srv/papers/" comes back without its last slash,
    // and "$HOME/Dokumente" with the home filled in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Each case starts without the file, so the first one, which writes none, really tests its
        // absence.
        QFile::remove(settings);
        if (!c.line.isEmpty()) {
            QFile f(settings);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // A comment and another folder's line come first, as in a real file, and the reader
            // has to pass over them.
            f.write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line + "\n");
        }
        EXPECT_EQ(KXPaths::documentsDir(), c.expected);
    }
}

namespace {

// Fills a mounted folder to the last block.
void fill(const QString& folder) {
    QFile filler(folder + "/filler");
    // Unbuffered, so each write goes to the file system and its failure shows in the return value
    // at once.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Ends when a write stores nothing or fails; a 64k disk holds at most 16 blocks of 4096 bytes.
    while (filler.write(block) > 0) {
    }
}

// The folder is made first, as a mount needs an existing one. With MS_REMOUNT in the flags the
// same call changes the disk already mounted there and keeps its files.
bool mountSmallDisk(const QString& folder, unsigned long flags = 0) {
    return QDir().mkpath(folder) &&
           ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, "size=64k") == 0;
}

// Run alone in a mount namespace of its own (see below): the settings file
// and a property list on a small file system, full, then read-only. Each
// write fails saying why, each file keeps what it held, and the settings
// tell it once while their writes keep failing. The program's other files
// of the user's (the fonts used lately, a crash report not yet sent) keep theirs too,
// each on a small disk of its own where the program keeps it.
TEST(UnwritableDisk, DISABLED_FilesKeepWhatTheyHeld) {
    const QString folder = testing_support::testHome() + "/disk";
    ASSERT_TRUE(mountSmallDisk(folder)) << std::strerror(errno);
    // Files that the program places itself: the folder is worked out from the path the program
    // uses, and write and read go through the program's own functions.
    const struct {
        const char* name;
        QString folder;  // the file's own folder
        std::function<void(const QString&)> write;
        std::function<QString()> read;
    } writers[] = {
        {"the fonts used lately, an archive of the user's",
         QFileInfo(
             KXFileManager::sharedKXFileManager().pathForDocumentWithComponent(KXRecentFonts::kActiveUsedKey))
             .path(),
         [](const QString& id) { KXRecentFonts::toggleActiveUsed(id); },
         [] { return KXRecentFonts::activeUsedIds().join(','); }},
        {"the crash report waiting to be sent", QFileInfo(CrashReportStore::pendingReportPath()).path(),
         [](const QString& text) { CrashReportStore::savePendingReport(text.toUtf8()); },
         [] { return QString::fromUtf8(CrashReportStore::loadPendingReport().value_or(QByteArray())); }},
    };
    QHash<QString, QStringList> heldIn;  // each writer's folder: what it holds
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // Mounted before the first write: a mount hides what the folder held before, so a file
        // written earlier would not be on the small disk.
        ASSERT_TRUE(mountSmallDisk(w.folder)) << std::strerror(errno);
        w.write("before");
        ASSERT_EQ(w.read(), "before");
        QStringList& held = heldIn[w.folder];
        // The list expected later: what is there now plus the filler that the first round adds,
        // sorted to compare with a directory listing.
        held = QDir(w.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) << "filler";
        held.sort();
    }
    const QByteArray native = QFile::encodeName(folder);
    const QString settingsPath = folder + "/settings.json";
    const QString listPath = folder + "/list.plist";
    {
        UserDefaults settings(settingsPath);
        settings.setValue("kept", "before");
        ASSERT_TRUE(settings.synchronize());
    }
    ASSERT_TRUE(PropertyList::write(listPath, QVariantList{"before"}));
    // The same words are expected for the full disk and for the read-only one.
    const QString said = "no room on the disk: " + folder;
    // Full comes first, as the filler can be written only while the disk is writable. It stays for
    // the read-only round, so both rounds expect the same listing.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        if (readOnly) {
            ASSERT_EQ(::mount("tmpfs", native.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
                << std::strerror(errno);
            for (const auto& w : writers)
                ASSERT_TRUE(mountSmallDisk(w.folder, MS_REMOUNT | MS_RDONLY)) << std::strerror(errno);
        } else {
            // An ASSERT inside fill leaves only fill; this wrapper stops the test as well.
            ASSERT_NO_FATAL_FAILURE(fill(folder));
            for (const auto& w : writers) ASSERT_NO_FATAL_FAILURE(fill(w.folder));
        }
        Warnings warnings;
        {
            UserDefaults settings(settingsPath);
            // Two saves fail in one store, and the block ends before the warnings are taken, so
            // whatever the store's destruction says is counted too. Exactly one warning may come
            // out of it all.
            for (const char* value : {"after", "later"}) {
                settings.setValue("kept", value);
                EXPECT_FALSE(settings.synchronize());
            }
        }
        const QStringList told = Warnings::take().filter("settings not saved");
        EXPECT_EQ(told, QStringList{"settings not saved: " + said});
        // A new store reads the file, which must still hold the old value, although the store
        // above had "later" in memory.
        EXPECT_EQ(UserDefaults(settingsPath).string("kept"), "before");
        QString why;
        EXPECT_FALSE(PropertyList::write(listPath, QVariantList{"after"}, &why));
        EXPECT_EQ(why, said);
        EXPECT_EQ(PropertyList::read(listPath), QVariant(QVariantList{"before"}));
        // The exact list of names shows that the failed saves left no temporary file beside the
        // real ones.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"filler", "list.plist", "settings.json"}))
            << "nothing half-written stays";
        for (const auto& w : writers) {
            SCOPED_TRACE(w.name);
            w.write("after");
            EXPECT_EQ(w.read(), "before");
            EXPECT_EQ(QDir(w.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      heldIn[w.folder])
                << "nothing half-written stays";
        }
    }
}

TEST(UnwritableDisk, FilesKeepWhatTheyHeldOnAFullOrReadOnlyDisk) {
    // Mounting needs rights that an ordinary user lacks, so the test is skipped there and does not
    // fail.
    if (!testing_support::canMountInAChild())
        GTEST_SKIP() << "a file system is mounted for the test: root only";
    QProcess child;
    // The child has its own mount namespace, so the small disks are not seen by this process and
    // go when the child ends.
    testing_support::startAloneWithOwnMounts(child, "UnwritableDisk.DISABLED_FilesKeepWhatTheyHeld");
    testing_support::expectPassedAlone(child, 60000);
}

}  // namespace
