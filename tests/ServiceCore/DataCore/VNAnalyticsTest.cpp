#include <gtest/gtest.h>

#include <QDirIterator>

#include "ServiceCore/DataCore/VNAnalytics.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"
#include "support/Warnings.h"

namespace {

QStringList filesUnderHome() {
    QStringList files;
    QDirIterator it(testing_support::testHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

}  // namespace

// Nothing is collected: with logging asked for and the service at hand, the
// calls send nothing, print nothing and write nothing, now or later.
TEST(VNAnalytics, CallsSendPrintAndWriteNothing) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    const QStringList before = filesUnderHome();
    Messages messages;
    VNAnalytics::startWithConfigure(QVariantMap{{"appKey", "k"}, {"server", standin.baseUrl()}});
    VNAnalytics::setLogEnabled(true);
    VNAnalytics::event(QVariantMap{{"name", "click"}, {"page", "home"}});
    VNAnalytics::beginLogPageView(QStringLiteral("home"));
    VNAnalytics::endLogPageView(QStringLiteral("home"));
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();  // an event sent would have reached the service
    EXPECT_TRUE(standin->requests().isEmpty());
    EXPECT_EQ(Messages::take(), QStringList());
    EXPECT_EQ(filesUnderHome(), before);
}
