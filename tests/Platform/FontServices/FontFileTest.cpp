/*
 * Checks what a font file reports about itself: its names, glyph count, face count and raw name
 * table, or an error when it can't be opened. Localized names depend on Qt's default locale, which
 * is shared by the whole process, so the tests that read them hold a LocaleGuard while they do.
 * The raw table is compared with what a second parser finds in the same file.
 */
#include "Platform/FontServices/FontFile.h"
#include "TTFFontsAnalysis/KXFontNameTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

using testing_support::fixture;

namespace {

// Sets the default locale for the length of a scope. The end of the scope puts back the C locale,
// not the one set before, so an inner guard would leave an outer one without effect.
struct LocaleGuard {
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

TEST(FontFile, ReadsTheNamesAndGlyphCountOfTheFirstFont) {
    struct Case {
        const char* file;
        const char* psName;
        const char* family;
        const char* full;
        const char* version;
        int faces;
    } cases[] = {
        {"zh-en.ttf", "VelvoTestHei-Regular", "VelvoTestHei", "VelvoTestHei Regular", "Version 1.000", 1},
        {"zh-tw-only.ttf", "VelvoTestMing-Regular", "測試明體", "測試明體 標準", "Version 1.000", 1},
        {"no-version.ttf", "VelvoTestNoVer-Regular", "VelvoTestNoVer", "VelvoTestNoVer Regular",
         "Version 2.000", 1},
        {"no-version-anywhere.ttf", "VelvoTestBare-Regular", "VelvoTestBare", "VelvoTestBare Regular", "", 1},
        {"collection.ttc", "VelvoTestCollA-Regular", "VelvoTestCollA", "VelvoTestCollA Regular",
         "Version 1.000", 2},
    };
    // With English set, the localized family has to equal the plain one: zh-en.ttf gives
    // VelvoTestHei although it also has a Chinese family name, while zh-tw-only.ttf still gives
    // its Chinese one.
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QString error;
        const auto font = FontFile::open(fixture(QString("fonts/") + c.file), 0, &error);
        ASSERT_TRUE(font) << error.toStdString();
        EXPECT_EQ(font->postScriptName(), c.psName);
        EXPECT_EQ(font->familyName(), QString::fromUtf8(c.family));
        EXPECT_EQ(font->localizedFamilyName(), QString::fromUtf8(c.family));
        EXPECT_EQ(font->fullName(), QString::fromUtf8(c.full));
        EXPECT_EQ(font->displayName(), QString::fromUtf8(c.full));
        EXPECT_EQ(font->versionName(), c.version);
        EXPECT_EQ(font->glyphCount(), 3);
        EXPECT_EQ(font->faceCount(), c.faces);
    }
}

TEST(FontFile, GivesTheSecondFontOfACollectionByIndex) {
    const auto font = FontFile::open(fixture("fonts/collection.ttc"), 1);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->postScriptName(), "VelvoTestCollB-Regular");
    // The collection has two faces, so 1 is the last index and 2 gives no font.
    EXPECT_FALSE(FontFile::open(fixture("fonts/collection.ttc"), 2));
}

TEST(FontFile, LocalizedNamesFollowTheUserLanguage) {
    {
        // Each guard has a block of its own, so the first has ended before the second language is
        // set.
        LocaleGuard simplified(QLocale(QLocale::Chinese, QLocale::China));
        const auto font = FontFile::open(fixture("fonts/zh-en.ttf"));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->localizedFamilyName(), "测试黑体");
        EXPECT_EQ(font->displayName(), "VelvoTestHei Regular");  // no Chinese full name
        // The plain family name stays the same whatever language the user has.
        EXPECT_EQ(font->familyName(), "VelvoTestHei");
        EXPECT_EQ(font->localizedName(FontFile::CopyrightName, FontFile::userLanguages()), "版权 Velvo");
    }
    {
        LocaleGuard traditional(
            QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
        const auto font = FontFile::open(fixture("fonts/zh-tw-only.ttf"));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->localizedFamilyName(), "測試明體");
        EXPECT_EQ(font->subfamilyName(), "標準");
    }
}

TEST(FontFile, RawNameTableIsTheOneOurParserFindsInTheFile) {
    for (const char* name : {"zh-en.ttf", "fullwidth-tab.ttf", "collection.ttc"}) {
        SCOPED_TRACE(name);
        const QString path = fixture(QString("fonts/") + name);
        const auto font = FontFile::open(path);
        ASSERT_TRUE(font);
        const QByteArray table = font->nameTable();
        // Without this, two readers that both found nothing would count as agreeing.
        ASSERT_FALSE(table.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Kept in a variable because the string view passed to the parser only points into these
        // bytes.
        const QByteArray bytes = file.readAll();
        const auto ours =
            KXFontNameTable::nameTableOfFirstFont(std::string_view(bytes.constData(), bytes.size()));
        ASSERT_TRUE(ours.has_value());
        // Compared byte for byte; for collection.ttc both sides give the table of the first face,
        // as the file was opened without an index.
        EXPECT_EQ(QByteArray::fromStdString(*ours), table);
    }
}

TEST(FontFile, BrokenFilesGiveNoFontAndSayWhy) {
    for (const char* name : {"empty.ttf", "not-a-font.ttf", "truncated.ttf", "missing.ttf"}) {
        SCOPED_TRACE(name);
        // A fresh string for each file, so one file's message can't pass for the next one's.
        QString error;
        EXPECT_FALSE(FontFile::open(fixture(QString("fonts/") + name), 0, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    // A folder exists at its path but holds no font data of its own, so it has to fail with a
    // message too.
    EXPECT_FALSE(FontFile::open(fixture("fonts"), 0, &error)) << "a folder";
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
