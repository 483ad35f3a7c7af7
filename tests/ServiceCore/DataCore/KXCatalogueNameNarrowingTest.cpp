// Typing into the search: each text's suggestions are looked for among the
// fonts found for an earlier text it holds, and answers kept are handed out
// again. Whatever was typed before, a text must get exactly what the file
// gives it: the keyword rows holding it, or when there are none the fonts
// whose name holds it, in table order and families.

#include "Home/HomeData/KXCatalogueSql.h"
#include "Home/HomeData/KXSearchData.h"
#include "Home/HomeData/KXSearchQueries.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "support/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <QThread>

using testing_support::entryIds;

namespace {

QVariantMap fontNamed(int fontid, const QString& name, const QVariant& family = {}, int isDefault = 0) {
    return {{"fontid", fontid},
            {"fontname", name},
            {"sort_name", family},
            {"is_sort_default", isDefault},
            {"codeid", 1}};
}

class NameNarrowingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Table order is not id order; a family's fonts lie apart, its
        // default font and a recommended one after its first.
        ASSERT_TRUE(testing_support::writeCatalogue(
            KXPaths::catalogueFile(),
            {fontNamed(30, "Sandstone Bold", "sand"), fontNamed(12, "Sanford Text", "sanford"),
             fontNamed(20, "SANS SERIF", "sans"), fontNamed(31, "sandstone light", "sand"),
             fontNamed(11, "Sans Mono", "sans", 1), fontNamed(32, "Sandstone Italic", "sand", 1),
             fontNamed(40, "Wave Sans", "wave"), fontNamed(41, "WAVE slab", "wave"),
             fontNamed(50, "100% Grotesk"), fontNamed(51, "10 Years"), fontNamed(52, "snake_case mono"),
             fontNamed(53, "snakeXcase"), fontNamed(60, "青柳隶书 常规", "qingliu"),
             fontNamed(61, "青柳行书", "qingliu", 1), fontNamed(62, "青山隶书"),
             fontNamed(70, "Élan Display", "elan"), fontNamed(71, "élan text", "elan")}));
        // Keywords beside the fixture's "黑体" and "楷书": one a name holds too.
        SqliteDatabase file;
        ASSERT_TRUE(file.open(KXPaths::catalogueFile()));
        ASSERT_TRUE(file.run("INSERT INTO fp_keyword (keyword) VALUES (?)", {QStringLiteral("Wave")}));
        ASSERT_TRUE(file.run("INSERT INTO fp_keyword (keyword) VALUES (?)", {QStringLiteral("隶书")}));
        KXCatalogueContext::setCurrent(context);
    }
    void TearDown() override {
        KXCatalogueContext::setCurrent(nullptr);
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
    }

    static KXBaseDBManager& db() { return KXBaseDBManager::shareDBManager(); }

    // What the file gives the text, read from it in one by a manager that
    // keeps nothing: the keyword rows, or when none holds it the names.
    static QList<QList<int>> fromTheFile(const QString& text) {
        KXBaseDBManager fresh(KXPaths::catalogueFile());
        KXSqlQuery keywords{QStringLiteral("SELECT * FROM fp_keyword WHERE keyword LIKE ?"),
                            {'%' + text + '%'}};
        KXFontEntryList found = fresh.soringDataBySqlString(keywords);
        if (!found.empty()) return keywordIds(found);
        KXSqlQuery names{QStringLiteral("SELECT %1, rowid AS kx_row FROM fp_fonts WHERE fontname LIKE ?")
                             .arg(KXCatalogueSql::recordColumns()),
                         {'%' + text + '%'}};
        names.order = KXSqlQuery::Order::TableOrder;
        return entryIds(fresh.soringDataBySqlString(names));
    }
    // Keyword rows have no font id: told apart by their keyword.
    static QList<QList<int>> keywordIds(const KXFontEntryList& entries) {
        QList<QList<int>> ids;
        for (const KXFontEntry& entry : entries) ids << QList<int>{-int(qHash(entry.first()->fontname))};
        return ids;
    }
    static QList<QList<int>> suggested(const QString& text) {
        const KXFontEntryList rows = KXSearchQueries::suggestions(text);
        if (!rows.empty() && rows.front().fonts.fontid(0) == 0) return keywordIds(rows);
        return entryIds(rows);
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
};

TEST_F(NameNarrowingTest, EveryTextTypedGetsWhatTheFileGivesItWhateverCameBefore) {
    // Sequences typed in one go, each text answered after the one before it.
    const QStringList sequences[] = {
        {"s", "sa", "san", "sand", "sands", "sandstone", "sandstone l"},  // typed on
        {"sandstone l", "sandstone", "sand", "san", "sa"},                // rubbed out
        {"sa", "sans", "x", "sans", "sa", "sanf", "sa"},                  // typed again, and beside
        {"SAN", "sAnD", "Sands", "SANDSTONE B"},                          // case, folded as LIKE folds it
        {"1", "10", "10%", "100%", "100% G", "10", "100"},                // % is any run
        {"snake", "snake_", "snake_c", "snakeX", "e_c", "ec"},            // _ is any one character
        {"_", "s_", "s_n", "sa"},
        {"élan", "Élan", "lan", "LAN", "Élan d"},  // letters beyond ASCII only as they are
        {"青", "青柳", "青柳隶", "青柳隶书", "隶", "隶书 ", "隶书 常", "青山"},  // CJK; a keyword holds 隶书
        {"w", "wa", "wav", "wave", "wave ", "wave s", "wave sl", "wave", "wave s"},  // keyword, then names
        {"", " ", "  ", " ", "s ", "s m"},
    };
    for (const bool families : {false, true}) {
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(families);
        // Recommended fonts lead their families: the marks go into what is kept.
        context->setRecommendation(QString(), families ? QStringLiteral("31,62") : QString(), QString());
        for (const QStringList& typed : sequences) {
            for (const QString& text : typed)
                EXPECT_EQ(suggested(text), fromTheFile(text))
                    << '"' << qPrintable(text) << "\" after " << qPrintable(typed.join(" | "))
                    << (families ? " (families)" : "");
        }
    }
}

TEST_F(NameNarrowingTest, AWriteBetweenTwoKeysIsFoundAtTheSecond) {
    for (const char* text : {"s", "sa", "san"}) ASSERT_EQ(suggested(text), fromTheFile(text)) << text;
    // A name that now holds the text, one that no longer does.
    bool ok = false;
    db().updateDataWithdDatas({QVariantMap{{"fontid", 41}, {"fontname", "Wave Sandy"}},
                               QVariantMap{{"fontid", 12}, {"fontname", "Ford Text"}},
                               QVariantMap{{"fontid", 80}, {"fontname", "Sandoz"}, {"codeid", 1}}},
                              [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    for (const char* text : {"sand", "san", "wave s", "sa"}) {
        EXPECT_EQ(suggested(text), fromTheFile(text)) << text;
    }
    EXPECT_TRUE(suggested("sand").contains(QList<int>{80}));

    // A new file in place of the old one.
    const QString fresh = KXPaths::catalogueFile() + ".new";
    ASSERT_TRUE(
        testing_support::writeCatalogue(fresh, {fontNamed(7, "Sandy Nouveau"), fontNamed(8, "Sans")}));
    ASSERT_TRUE(db().replaceDatabaseFile(fresh));
    for (const char* text : {"sand", "sa", "san"}) EXPECT_EQ(suggested(text), fromTheFile(text)) << text;
}

TEST_F(NameNarrowingTest, ATextEveryNameHoldsTypedAgainAndAgainGetsWhatTheFileGivesIt) {
    // The empty text stands for one every name holds (a lone space in a
    // catalogue whose names all hold one): no keyword is asked here.
    auto everyName = [] { return entryIds(*db().fontsWithNameContaining(QString())); };
    auto fileNames = [] {
        KXBaseDBManager fresh(KXPaths::catalogueFile());
        KXSqlQuery names{
            QStringLiteral("SELECT %1, rowid AS kx_row FROM fp_fonts").arg(KXCatalogueSql::recordColumns())};
        names.order = KXSqlQuery::Order::TableOrder;
        return entryIds(fresh.soringDataBySqlString(names));
    };
    ASSERT_TRUE(db().prepareNameIndex());
    // Typed again at once, and again once the next answer made ahead is
    // under way or kept: each time the file's answer.
    for (int press = 0; press < 4; ++press) {
        EXPECT_EQ(everyName(), fileNames()) << "press " << press;
        EXPECT_EQ(suggested("x"), fromTheFile("x"));
        if (press == 1) QThread::msleep(600);
    }
    // The next one made ahead, and kept when the page opens again; the
    // families folded since, it is not the answer.
    QThread::msleep(600);
    ASSERT_TRUE(db().prepareNameIndex());
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    EXPECT_EQ(everyName(), fileNames()) << "families folded since";
}

}  // namespace
