/*
 * Checks the script texts built for each application. Whole scripts are compared with fixture
 * files through golden and expectGolden, using a name full of quotes and a backslash, so a lost
 * escape shows up as a text difference. Smaller tests pin down the two literal escapers, the style
 * rule for WPS and the line endings of the Sketch plugin script.
 */
#include "ServiceCore/FontsCore/KXAppScripts.h"

#include "Platform/Paths/KXPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A name that would break out of an unescaped literal in either language.
const QString kName = QStringLiteral("Velvo \"Hei\" O'Neil\\Pro");

QString golden(const QString& name) {
    QFile file(testing_support::fixture("scripts/" + name));
    // A missing fixture is recorded as a failure but does not stop the test; the comparison then
    // runs against an empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// On a mismatch the text made is saved under the build folder for comparison.
void expectGolden(const QString& name, const QString& text) {
    const QString expected = golden(name);
    if (text != expected) {
        const QString dir = KXPaths::ensureDir(QStringLiteral(VELVO_SCREENSHOT_DIR "/../golden-actual"));
        QFile out(dir + "/" + name);
        if (out.open(QIODevice::WriteOnly)) out.write(text.toUtf8());
    }
    EXPECT_EQ(text, expected) << name.toStdString();
}

TEST(KXAppScripts, GoldenTextsWithAQuotedName) {
    expectGolden("word.applescript", KXAppScripts::word(kName));
    expectGolden("powerpoint.applescript", KXAppScripts::powerPoint(kName));
    expectGolden("photoshop.applescript", KXAppScripts::photoshop("Adobe Photoshop \"2023\"", kName));
    expectGolden("illustrator.applescript", KXAppScripts::illustrator(kName));
    // The style follows the family after a raw tab, which must reach the script unescaped.
    expectGolden("indesign.applescript", KXAppScripts::inDesign("Adobe InDesign 2021", kName + "\tBold"));
    expectGolden("wps.applescript", KXAppScripts::wps(kName, "Bold"));
    expectGolden("keynote.applescript", KXAppScripts::keynote(kName));
    expectGolden("sketch-plugin.cocoascript", KXAppScripts::sketchPluginScript(kName));
    expectGolden("sketch-click-en.applescript", KXAppScripts::sketchClick(false));
    expectGolden("sketch-click-zh.applescript", KXAppScripts::sketchClick(true));
}

TEST(KXAppScripts, LiteralsEscapeWhatWouldEndThem) {
    const struct {
        // The AppleScript form includes its enclosing double quotes, the JavaScript form is only
        // the inside of a single-quoted literal. So each escapes just its own quote sign, and
        // U+2028, a line terminator in JavaScript, is escaped only there.
        QString in, apple, js;
    } cases[] = {
        {"Plain", "\"Plain\"", "Plain"},
        {"a\"b", "\"a\\\"b\"", "a\"b"},
        {"a'b", "\"a'b\"", "a\\'b"},
        {"a\\b", "\"a\\\\b\"", "a\\\\b"},
        {"a\nb\rc", "\"a\\nb\\rc\"", "a\\nb\\rc"},
        {QString("a") + QChar(0x2028) + "b", QString("\"a") + QChar(0x2028) + "b\"", "a\\u2028b"},
        {"黑体\t粗", "\"黑体\t粗\"", "黑体\t粗"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KXAppScripts::appleScriptString(c.in), c.apple) << c.in.toStdString();
        EXPECT_EQ(KXAppScripts::javaScriptSingleQuoted(c.in), c.js) << c.in.toStdString();
    }
}

TEST(KXAppScripts, WpsNamesTheStyleUnlessRegularOrHeavy) {
    EXPECT_TRUE(KXAppScripts::wps("Hei", "Regular").contains("to \"Hei\""));
    EXPECT_TRUE(KXAppScripts::wps("Hei", "Heavy").contains("to \"Hei\""));
    EXPECT_TRUE(KXAppScripts::wps("Hei", "Bold").contains("to \"Hei Bold\""));
    // The font is named in three places, and the style has to appear in each of them.
    EXPECT_EQ(KXAppScripts::wps("Hei", "Bold").count("to \"Hei Bold\""), 3);
}

TEST(KXAppScripts, SketchPluginScriptUsesCrlfLines) {
    const QString script = KXAppScripts::sketchPluginScript("Hei");
    EXPECT_EQ(script.count("\r\n"), 14);
    // The same count as for CRLF pairs, which proves that no line ends in a bare LF.
    EXPECT_EQ(script.count('\n'), 14);
}

}  // namespace
