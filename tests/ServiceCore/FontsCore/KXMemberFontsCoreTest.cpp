/*
 * Exercises a store of member fonts on disk: its two lists of ids, the font files and their
 * registration for the session. File names are computed from the ids, and the lists are
 * property-list files in the same folder, so separate instances share their state through the
 * disk. Tests that depend on earlier contents call forgetUserFonts first, and those that register
 * fonts also call useTestFontconfig before loading. Bulk loading and unloading finish after the
 * call returns, so the tests wait for the font state or for the pool before they check.
 */
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"

#include "Platform/FontServices/FontServices.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXMD5.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/DataCore/KXMLogger.h"
#include "support/LaterMarkers.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/UserFonts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

// The digest is taken of the id written as decimal text, so 42 is hashed as "42". The base path
// ends in a slash, so the name is simply appended.
TEST(KXMemberFontsCore, StoreFileIsNamedByTheDigestOfTheId) {
    KXMemberFontsCore store;
    EXPECT_EQ(store.memberBasePath(), KXPaths::memberFontsDir() + "/");
    EXPECT_TRUE(QFileInfo(store.memberBasePath()).isDir());
    EXPECT_EQ(store.memberFontpathWithFontid(42), store.memberBasePath() + KXMD5::md5String("42") + ".ttf");
}

// Many short-lived instances change the same two files at once. An update that read a list, added
// an id and wrote it back without excluding the others would lose ids, and the counts would fall
// short.
TEST(KXMemberFontsCore, ConcurrentAdditionsFromManyInstancesLoseNothing) {
    forgetUserFonts();
    constexpr int kThreads = 8, kPerThread = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                KXMemberFontsCore store;  // a fresh instance per call, as the callers do
                // Each thread has a range of its own: thread 3 adds 3000 to 3039. Even numbers go
                // to the member list and odd ones to the other list.
                const int id = t * 1000 + i;
                if (i % 2 == 0)
                    store.addMemberFontid(id);
                else
                    store.addOtherMemoryFontid(id);
                store.addMemberFontid(t * 1000);  // repeated additions write nothing new
            }
        });
    for (std::thread& t : threads) t.join();

    KXMemberFontsCore store;
    const QStringList members = store.memoryMemberFontsList();
    const QStringList others = store.memoryOtherFontsList();
    // 8 threads with 40 ids each, half of them even, give 160. The repeated t * 1000 is already in
    // the list from the round with i = 0 and must not raise the count.
    EXPECT_EQ(members.size(), kThreads * kPerThread / 2);
    EXPECT_EQ(others.size(), kThreads * kPerThread / 2);
    // A set drops duplicates, so equal sizes mean that no id is listed twice.
    EXPECT_EQ(QSet<QString>(members.cbegin(), members.cend()).size(), members.size());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_TRUE((i % 2 == 0 ? members : others).contains(QString::number(t * 1000 + i)))
                << t << " " << i;
    // The files hold the same, in the property-list form other readers expect.
    EXPECT_EQ(PropertyList::read(store.memberBasePath() + "memoryLro.plist").toStringList(), members);
    EXPECT_EQ(PropertyList::read(store.memberBasePath() + "memoryOther.plist").toStringList(), others);
}

// Existence is decided by the exact file path; being in the list neither helps nor is needed.
TEST(KXMemberFontsCore, AFontExistsOnlyWhenItsFileDoes) {
    forgetUserFonts();
    KXMemberFontsCore store;
    store.addMemberFontid(7);
    EXPECT_FALSE(store.isMemberFontExistsAtPathWithFontid(7));  // listed, file gone

    // QFile::copy never overwrites, so a file left from an earlier run would make this fail.
    ASSERT_TRUE(QFile::copy(fixture("fonts/zh-en.ttf"), store.memberFontpathWithFontid(8)));
    EXPECT_TRUE(store.isMemberFontExistsAtPathWithFontid(8));  // file present, not listed

    // A file that merely contains the digest is not the font's file.
    ASSERT_TRUE(
        QFile::copy(fixture("fonts/zh-en.ttf"), store.memberBasePath() + KXMD5::md5String("9") + ".otf"));
    EXPECT_FALSE(store.isMemberFontExistsAtPathWithFontid(9));
}

// A list that cannot be parsed reads as empty. After the next addition the new list holds just
// that id, and the old bytes are found unchanged beside it under a .damaged name.
TEST(KXMemberFontsCore, DamagedListIsKeptAsideAndANewListWritten) {
    KXMemberFontsCore store;
    const QString list = store.memberBasePath() + "memoryLro.plist";
    QFile file(list);
    // WriteOnly truncates, so the list is unreadable whatever earlier tests put there.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    // Closing flushes the text to disk before the store reads the file.
    file.close();
    EXPECT_TRUE(store.memoryMemberFontsList().isEmpty());

    store.addMemberFontid(5);
    EXPECT_EQ(store.memoryMemberFontsList(), QStringList{"5"});
    QFile aside(list + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "not a property list");
}

TEST(KXMemberFontsCore, MemberFontsAreRegisteredForTheSessionAndUnregistered) {
    forgetUserFonts();
    useTestFontconfig();
    KXMemberFontsCore store;
    // Id 31 gets the file whose font is VelvoTestHei-Regular, which the single-font part below
    // relies on.
    ASSERT_TRUE(QFile::copy(fixture("fonts/zh-en.ttf"), store.memberFontpathWithFontid(31)));
    ASSERT_TRUE(QFile::copy(fixture("fonts/en-zh.ttf"), store.memberFontpathWithFontid(32)));
    store.addMemberFontid(31);
    store.addMemberFontid(32);

    store.loadAllMemberFonts();
    EXPECT_TRUE(waitUntil([] {
        return FontServices::shared().isFontAvailable("VelvoTestHei-Regular") &&
               FontServices::shared().isFontAvailable("VelvoTestSong-Regular");
    }));

    store.unLoadAllMemberFonts();
    EXPECT_TRUE(waitUntil([] { return !FontServices::shared().isFontAvailable("VelvoTestHei-Regular"); }));

    // One font on its own: the returned font is read from the store file.
    std::unique_ptr<FontFile> font = store.loadMemberFontWithPath("31");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->postScriptName(), "VelvoTestHei-Regular");
    EXPECT_TRUE(waitUntil([] { return FontServices::shared().isFontAvailable("VelvoTestHei-Regular"); }));
    store.unLoadMemberFontWithPath("31");
    EXPECT_TRUE(waitUntil([] { return !FontServices::shared().isFontAvailable("VelvoTestHei-Regular"); }));
    EXPECT_FALSE(store.loadMemberFontWithPath("33"));  // no file: nothing registered, no font
}

// Registering again what is registered (after every sign-in, when a design
// application starts) and unregistering at sign-out what never was: nothing
// changes and nothing reaches the log.
TEST(KXMemberFontsCore, RegisteringTwiceAndUnregisteringWhatIsNotRegisteredAreSilent) {
    // Collects log lines. Messages can arrive from other threads, so both methods take the mutex.
    struct Sink : KXMLogger {
        QMutex mutex;
        QStringList lines;
        void logMessage(const KXMLogMessage& m) override {
            QMutexLocker lock(&mutex);
            lines << m.message;
        }
        QStringList taken() {
            QMutexLocker lock(&mutex);
            // Returns the lines and empties the list under one lock, so the second check sees only
            // what was logged after the first.
            return std::exchange(lines, {});
        }
    };
    auto sink = std::make_shared<Sink>();
    KXMLogManager::sharedInstance().addLogger(sink);
    // Removes the sink in its destructor, so it leaves the shared log manager even when an ASSERT
    // ends the test early.
    const struct Remove {
        std::shared_ptr<Sink> sink;
        ~Remove() { KXMLogManager::sharedInstance().removeLogger(sink); }
    } remove{sink};
    forgetUserFonts();
    useTestFontconfig();
    KXMemberFontsCore store;
    ASSERT_TRUE(QFile::copy(fixture("fonts/zh-en.ttf"), store.memberFontpathWithFontid(41)));
    ASSERT_TRUE(QFile::copy(fixture("fonts/en-zh.ttf"), store.memberFontpathWithFontid(42)));
    store.addMemberFontid(41);
    store.addMemberFontid(42);
    // Id 42 is in both lists, so loading and unloading the second list touches a font that the
    // first has already dealt with.
    store.addOtherMemoryFontid(42);
    // Asks by file path and session scope, not by font name, so it tells exactly which store file
    // is registered.
    const auto registered = [&store](int id) {
        return FontServices::shared().isRegistered(store.memberFontpathWithFontid(id),
                                                   FontServices::Scope::Session);
    };

    store.loadAllMemberFonts();
    // The first registration must be complete, or the calls below would not be repeats.
    ASSERT_TRUE(waitUntil([&] { return registered(41) && registered(42); }));
    store.loadAllMemberFonts();
    store.loadAllOtherMemoryFonts();
    EXPECT_TRUE(store.loadMemberFontWithPath("41"));
    poolWorkDone();  // the second registrations have run
    // Pending messages must reach the sink first, or an empty list would prove nothing.
    KXMLogManager::sharedInstance().flush();
    EXPECT_EQ(sink->taken(), QStringList());
    EXPECT_TRUE(registered(41) && registered(42));

    // One of them was never registered at sign-out (or went before).
    store.unLoadMemberFontWithPath("42");
    // Checked without a wait: the single removal has taken effect when the call returns.
    ASSERT_FALSE(registered(42));
    // By now just 41 is registered. The three calls then meet 42 three more times, through the
    // member list, the other list and on its own, and none of them may log.
    store.unLoadAllMemberFonts();
    store.unLoadAllOtherMemoryFonts();
    store.unLoadMemberFontWithPath("42");
    poolWorkDone();  // the removals have run
    EXPECT_FALSE(registered(41));
    KXMLogManager::sharedInstance().flush();
    EXPECT_EQ(sink->taken(), QStringList());
}

}  // namespace
