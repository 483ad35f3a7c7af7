/*
 * Drives the process-wide task that lists fonts for JsDesign and mirrors the list to a JSON file.
 * Fonts enter in two ways, directly through addFontInfo or through the member-font store, and only
 * ids in the web-activated list stay. Additions take effect after a delay, so each check waits for
 * the list to reach a size or for timers already started to fire. The list lives as long as the
 * process, so the test ends by removing what it added.
 */
#include "JsDesign/KXJsDesignTask.h"

#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace testing_support;

namespace {

// The signed-in member of these tests, whose store is the real member-font store.
class MemberContext : public KXCatalogueMemoryContext {
  public:
    // Answers from the real member-font store rather than from memory, so a font added through
    // KXMemberFontsCore is found under its stored path.
    QString memberFontPath(int fontid) const override {
        return KXMemberFontsCore().memberFontpathWithFontid(fontid);
    }
};

// Keeps the order of the entries, so comparisons check position as well as membership. Ids are
// turned to text, whichever type the entry holds.
QStringList ids(const QVariantList& entries) {
    QStringList out;
    for (const QVariant& e : entries) out << e.toMap().value("id").toString();
    return out;
}

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class JsDesignTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installStandardCatalogue();
        auto context = std::make_shared<MemberContext>();
        context->setUser("u1", 4, true);
        // Fonts 601 and 7 are the activated ones, given here to the context and below to the
        // user's settings.
        context->setWebFontLists({"601", "7"}, {});
        KXCatalogueContext::setCurrent(context);
        KXUserCenterConfig::sharedKXUserCenterConfig().setWebActiveFontList({"601", "7"});
        task.removeJsDesignJsonfile();
    }
    void TearDown() override {
        task.removeJsDesignJsonfile();
        KXCatalogueContext::setCurrent(nullptr);
    }
    KXJsDesignTask& task = KXJsDesignTask::sharedKXJsDesignTask();
};

TEST_F(JsDesignTest, WritesTheWebActivatedFontsAsTheGoldenFileAndDeletesItWhenEmpty) {
    task.addFontInfo({{"id", "7"}, {"font_name", "测试 \"黑体\""}, {"path", "/elsewhere/VelvoTestHei.ttf"}},
                     {});
    task.addFontInfo({{"id", "8"}, {"font_name", "Not activated"}, {"path", "/elsewhere/Other.ttf"}}, {});
    // One entry, not two: 7 is activated and 8 is not.
    ASSERT_TRUE(waitUntil([&] { return task.allUsedFonts().size() == 1; }));
    KXMemberFontsCore().addMemberFontid(601);
    KXMemberFontsCore().addMemberFontid(201);  // a member font outside the web-activated list
    ASSERT_TRUE(waitUntil([&] { return task.allUsedFonts().size() == 2; }));
    timersStartedBeforeFired(KXJsDesignTask::kAddDelayMs);  // the addition of 201 has run too

    const QByteArray written = readAll(KXJsDesignTask::jsonFilePath());
    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(readAll(fixture("jsdesign/activation.json"))));
    // Slashes in the font paths must be written plain, without a backslash before them.
    EXPECT_FALSE(written.contains("\\/"));
    const QVariantList fonts = Json::parse(written).toMap().value("fonts").toList();
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(fonts[0].toMap().value("id").typeId(), QMetaType::LongLong);  // integers in the file
    EXPECT_EQ(ids(task.allUsedFonts()), (QStringList{"7", "601"}));         // text in memory

    // A font listed already changes nothing, not even the file.
    QFile::remove(KXJsDesignTask::jsonFilePath());
    // Adds by id alone, with no font details. The file was deleted just before, so any rewrite
    // would bring it back and show.
    task.addFontInfo({}, "601");
    timersStartedBeforeFired(KXJsDesignTask::kAddDelayMs);
    EXPECT_FALSE(QFileInfo::exists(KXJsDesignTask::jsonFilePath()));

    // Reloading the member fonts twice keeps one entry each, at the end.
    task.loadAllMemberFontInfo();
    task.loadAllMemberFontInfo();
    EXPECT_EQ(ids(task.allUsedFonts()), (QStringList{"7", "601"}));

    // One font is left, so the file must exist again; removing the last one then deletes it.
    task.removeFontInfoByfontid("7");
    EXPECT_TRUE(QFileInfo::exists(KXJsDesignTask::jsonFilePath()));
    task.removeFontInfoByfontid("601");
    EXPECT_TRUE(task.allUsedFonts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(KXJsDesignTask::jsonFilePath()));
}

}  // namespace
