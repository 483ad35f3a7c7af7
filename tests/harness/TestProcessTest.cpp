// The private home every test program runs in: gone when the program is,
// whatever the program's own statics write as they end.

#include "ServiceCore/FontsCore/KXFontNamesCache.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Run by the test below in a process of its own: a font's names are to be
// written a moment later, and the program ends before that moment.
TEST(TestProcess, DISABLED_EndsWithTheNamesOfAFontStillToBeWritten) {
    KXFontNamesCache::shared().insertAtFront(QStringLiteral("/fonts/a.ttf"),
                                             {{QStringLiteral("pName"), QStringLiteral("A")},
                                              {QStringLiteral("FamilyName"), QStringLiteral("A")}});
}

TEST(TestProcess, ItsHomeIsGoneAfterTheProgramsLastWrite) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporary.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=TestProcess.DISABLED_EndsWithTheNamesOfAFontStillToBeWritten")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(QDir(temporary.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << "the program left its home behind";
}

}  // namespace
