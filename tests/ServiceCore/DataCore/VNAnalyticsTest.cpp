#include <gtest/gtest.h>

#include <QDirIterator>

#include "ServiceCore/DataCore/VNAnalytics.h"
#include "support/TestSupport.h"

namespace {

QStringList filesUnderHome() {
    QStringList files;
    QDirIterator it(testing_support::testHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

}  // namespace

TEST(VNAnalytics, CallsAreAcceptedAndLeaveNothingBehind) {
    const QStringList before = filesUnderHome();
    VNAnalytics::startWithConfigure(QVariantMap{{"appKey", "k"}});
    VNAnalytics::setLogEnabled(true);
    VNAnalytics::event(QStringLiteral("click"));
    VNAnalytics::beginLogPageView(QStringLiteral("home"));
    VNAnalytics::endLogPageView(QStringLiteral("home"));
    EXPECT_EQ(filesUnderHome(), before);
}
