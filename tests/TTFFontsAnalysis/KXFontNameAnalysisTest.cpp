/*
 * Runs fixture fonts through nameInfoWithTTFPath and compares the returned map with expected texts
 * key by key, then tries the static helpers that store one record, clean a name and print bytes as
 * hex. A font that is not to be recorded gives an empty optional, not a partly filled map. The
 * display name fontname depends on the default QLocale, so the tests that look at it hold a guard
 * for as long as they analyse.
 */
#include "TTFFontsAnalysis/KXFontNameAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

using testing_support::fixture;

namespace {

// QLocale's default belongs to the whole process, so a language left set would reach the tests
// that run later. The destructor sets the C locale, not the one found before, so guards must not
// be nested: the end of an inner one would also end the outer one's language.
struct LocaleGuard {
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

std::optional<QVariantMap> analyse(const char* file) {
    return KXFontNameAnalysis().nameInfoWithTTFPath(fixture(QString("fonts/") + file));
}

TEST(KXFontNameAnalysis, NamesOfTheFixtureFonts) {
    struct Case {
        const char* file;
        QVariantMap expected;  // keys that must hold these values
    } cases[] = {
        // Chinese family record first, then English.
        {"zh-en.ttf",
         {{"winfontname", "测试黑体"},
          {"winfamilyName", "测试黑体"},
          {"winFontenNameKey", "VelvoTestHei"},
          {"winsubName", "Regular"},
          {"FullNameKey", "VelvoTestHei Regular"},
          {"version", "Version 1.000"},
          {"winPSName", "VelvoTestHei-Regular"},
          {"CopyrightNameKey", "版权 Velvo"},
          {"fontname", "VelvoTestHei Regular"},
          {"FontenNameKey", "VelvoTestHei Regular"},
          {"sName", "Regular"},
          {"styleName", "Regular"},
          {"pName", "VelvoTestHei-Regular"},
          {"macVersion", "Version 1.000"},
          {"platform_type", "3"},
          {"bundelName", "zh-en.ttf"}}},
        // English first: the Chinese family name still wins.
        {"en-zh.ttf",
         {{"winfontname", "宋体"},
          {"winfamilyName", "宋体"},
          {"winFontenNameKey", "VelvoTestSong"},
          {"platform_type", "3"}}},
        // Traditional Chinese counts as Chinese; with no English family record
        // the four Windows names come from the font services.
        {"zh-tw-only.ttf",
         {{"winfamilyName", "測試明體"},
          {"winsubName", "標準"},
          {"winfontname", "測試明體"},
          {"winFontenNameKey", "測試明體 標準"},
          {"winPSName", "VelvoTestMing-Regular"},
          {"version", "Version 1.000"},
          {"platform_type", "2"}}},
        // Full-width letters become half-width and tabs disappear.
        {"fullwidth-tab.ttf",
         {{"winfontname", "VelvoWide"},
          {"winFontenNameKey", "VelvoWide"},
          {"FullNameKey", "Velvo WideRegular"},
          {"version", "Version1.50"},
          {"platform_type", "3"}}},
        // No Windows version record: the font services' names, platform_type "2".
        {"no-version.ttf",
         {{"winfontname", "VelvoTestNoVer"},
          {"winFontenNameKey", "VelvoTestNoVer Regular"},
          {"winPSName", "VelvoTestNoVer-Regular"},
          {"version", "Version 2.000"},
          {"macVersion", "Version 2.000"},
          {"platform_type", "2"}}},
        // Only the first font of a collection.
        {"collection.ttc", {{"winPSName", "VelvoTestCollA-Regular"}, {"pName", "VelvoTestCollA-Regular"}}},
    };
    // Has to be set before the first analysis: the zh-en.ttf row expects the English full name as
    // fontname, and a Chinese locale gives another value for the same file, as the next test
    // shows.
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<QVariantMap> info = analyse(c.file);
        // ASSERT leaves the test here, because the lines below dereference the optional.
        ASSERT_TRUE(info.has_value());
        // Walks the expected keys, not the returned ones, so further keys in the result are
        // allowed. A missing key reads as an empty string and fails against its expected text.
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(info->value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
        EXPECT_EQ(info->value("ttfPath").toString(), fixture(QString("fonts/") + c.file));
    }
}

TEST(KXFontNameAnalysis, ALongChineseFamilyNameReplacesAnEnglishDisplayName) {
    LocaleGuard chinese(QLocale(QLocale::Chinese, QLocale::China));
    // 测试黑体 has four characters and takes the place of the English full name; 宋体 below has two and
    // does not. The limit lies somewhere between, and these two fixtures do not pin it closer.
    EXPECT_EQ(analyse("zh-en.ttf")->value("fontname").toString(), "测试黑体");
    // Two characters are too few.
    EXPECT_EQ(analyse("en-zh.ttf")->value("fontname").toString(), "VelvoTestSong Regular");
}

TEST(KXFontNameAnalysis, FilesThatAreNotRecorded) {
    for (const char* file : {
             "dot-psname.ttf",           // hidden by its PostScript name
             "sf-family.ttf",            // hidden system family
             "no-version-anywhere.ttf",  // names incomplete in both sources
             "empty.ttf",
             "not-a-font.ttf",
             "truncated.ttf",
             "missing.ttf",
         }) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(analyse(file).has_value());
    }
}

TEST(KXFontNameAnalysis, StoringOneRecord) {
    QVariantMap info;
    // 1033 is the Windows language ID of US English and 2052 that of Chinese as used in mainland
    // China. With no Chinese record seen yet, the English family name fills winfontname.
    KXFontNameAnalysis::fontfnameByNameID(1, "Latin", 1033, info);
    EXPECT_EQ(info.value("winfontname").toString(), "Latin");
    KXFontNameAnalysis::fontfnameByNameID(1, "中文名", 2052, info);
    // An English record that comes after the Chinese one still reaches winFontenNameKey but must
    // leave winfontname alone, so the result does not depend on which language a font lists first.
    KXFontNameAnalysis::fontfnameByNameID(1, "Later", 1033, info);
    EXPECT_EQ(info.value("winfontname").toString(), "中文名");
    EXPECT_EQ(info.value("winfamilyName").toString(), "中文名");
    EXPECT_EQ(info.value("winFontenNameKey").toString(), "Later");
    // Other IDs: the later record wins whatever its language; IDs without a key are ignored.
    KXFontNameAnalysis::fontfnameByNameID(19, "sample", 1033, info);
    KXFontNameAnalysis::fontfnameByNameID(19, "样本", 2052, info);
    EXPECT_EQ(info.value("SampleTextNameKey").toString(), "样本");
    // Counted after all the earlier stores, so that even one key added by the ignored IDs shows up
    // as a larger map.
    const int before = info.size();
    for (int id : {8, 9, 15, 16, 17, 18, 20, 256}) KXFontNameAnalysis::fontfnameByNameID(id, "x", 1033, info);
    EXPECT_EQ(info.size(), before);
}

TEST(KXFontNameAnalysis, CleaningAndHexText) {
    // Most full-width signs lie 0xFEE0 above their ASCII form: ！ is U+FF01 and gives 0x21. ￥ is
    // U+FFE5, where the same step would give U+0105, so it needs a mapping of its own to ¥. The
    // tab vanishes, while the wide space U+3000 becomes an ordinary one.
    EXPECT_EQ(KXFontNameAnalysis::cleanName("Ａｂｃ\t１２３\u3000！～￥"), "Abc123 !~¥");
    EXPECT_EQ(KXFontNameAnalysis::cleanName("黑体\t"), "黑体");
    // A zero byte keeps both its digits, so three bytes give six.
    EXPECT_EQ(KXFontNameAnalysis::dataToString(QByteArray::fromHex("00ff1a")), "00ff1a");
}

}  // namespace
