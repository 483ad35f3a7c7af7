/*
 * Builds the source text of scripts that set a font in the selected text or layers of design and
 * office applications; nothing is run here. Most builders return AppleScript, while one returns
 * the source of a Sketch plugin. Each puts its statements in a list, passes the font name through
 * an escaping helper and joins the lines into one string. The Keynote script is assembled from
 * fragments that share AppleScript variables, so the order of those fragments matters. No state is
 * kept between calls.
 */
#include "ServiceCore/FontsCore/KXAppScripts.h"

#include <QStringList>

namespace {

// Each list element becomes one script line, with no separator after the last, so an element must
// not end in a line break of its own.
QString appScriptLines(std::initializer_list<QString> list, const QString& separator = QStringLiteral("\n")) {
    return QStringList(list).join(separator);
}

// A menu command of Keynote through System Events.
QString keynoteMenuClick(const QString& item, const QString& menu) {
    // The two-argument arg() fills both places in one pass, so a percent sign in a title is not
    // expanded again. The titles go in unescaped and must contain no quote or backslash.
    return QStringLiteral(
               "tell application \"System Events\" to click menu item \"%1\" of menu \"%2\" of menu bar item "
               "\"%2\" of menu bar 1 of application process \"Keynote\"")
        .arg(item, menu);
}

// After a lock or unlock command: notes whether any item's lock state changed
// as changedTest says, and adds the shapes and text items among them to childItems.
QString keynoteLockChangeScan(const QString& changedTest) {
    // The fragment relies on its caller having set lockedBefore and childItems. It resets changed
    // on each use but only appends to childItems, so two scans add up. Any kind of item sets
    // changed, since the command then has something to undo, but only shapes and text items are
    // collected. changedTest may use i, the loop's item number.
    return appScriptLines({
        "set changed to false",
        "tell application \"Keynote\"",
        "set lockedNow to locked of every iWork item of current slide of document 1",
        "repeat with i from 1 to count of lockedNow",
        "if " + changedTest + " then",
        "set changed to true",
        "set itemClass to class of iWork item i of current slide of document 1",
        "if itemClass is shape or itemClass is text item then set end of childItems to i",
        "end if",
        "end repeat",
        "end tell",
    });
}

// The body of a string literal: backslash, the quote and line breaks escaped;
// JavaScript also needs the two Unicode line separators escaped.
QString escapeLiteral(const QString& text, char16_t quote, bool unicodeLineSeparators) {
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == quote) {
            out += '\\';
            out += c;
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if (unicodeLineSeparators && (u == 0x2028 || u == 0x2029)) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString KXAppScripts::appleScriptString(const QString& text) {
    // The surrounding quotes are part of the result, so callers must not add their own.
    return '"' + escapeLiteral(text, '"', false) + '"';
}

QString KXAppScripts::javaScriptSingleQuoted(const QString& text) {
    // Unlike appleScriptString(), this returns only the body; the caller writes the single quotes
    // around it.
    return escapeLiteral(text, '\'', true);
}

QString KXAppScripts::word(const QString& postScriptName) {
    return appScriptLines({
        "tell application \"Microsoft Word\"",
        "set the name of font object of its text object of selection to " + appleScriptString(postScriptName),
        "end tell",
    });
}

QString KXAppScripts::powerPoint(const QString& postScriptName) {
    // PowerPoint keeps a separate font for East Asian characters, so the same name is set twice;
    // with one of them left out, mixed Chinese and Latin text would change only in part.
    const QString name = appleScriptString(postScriptName);
    return appScriptLines({
        "tell application \"Microsoft PowerPoint\"",
        "tell active window",
        "set fontobj to font of text range of selection of it",
        "set east asian name of fontobj to " + name,
        "set font name of fontobj to " + name,
        "end tell",
        "end tell",
    });
}

QString KXAppScripts::photoshop(const QString& appName, const QString& postScriptName) {
    const QString app = appleScriptString(appName);
    // The font is set only if the current layer is a text layer; with any other kind the script
    // brings the application forward and changes nothing.
    return appScriptLines({
        "tell application " + app + " to activate",
        "tell application " + app,
        "set currentLayer to current layer of current document",
        "if kind of currentLayer is text layer then",
        "set textItem to text object of currentLayer",
        "set font of textItem to " + appleScriptString(postScriptName),
        "end if",
        "end tell",
    });
}

QString KXAppScripts::illustrator(const QString& postScriptName) {
    // A text range takes a font object rather than a name, so the script first searches the
    // application's font list and then walks the selected ranges of each text frame.
    return appScriptLines({
        "tell application \"Adobe Illustrator\" to activate",
        "tell application \"Adobe Illustrator\"",
        "set textFonts to text fonts of application \"Adobe Illustrator\"",
        "repeat with textFont in textFonts",
        "set myTextFont to textFont",
        "if name of textFont = " + appleScriptString(postScriptName) + " then",
        "exit repeat",
        "end if",
        "end repeat",
        "set textFrames to text frames of current document",
        "repeat with textFrame in textFrames",
        "set textRanges to selection of textFrame",
        "repeat with textRange in textRanges",
        "set text font of textRange to myTextFont",
        "end repeat",
        "end repeat",
        "end tell",
    });
}

QString KXAppScripts::inDesign(const QString& appName, const QString& fontAndStyle) {
    const QString app = appleScriptString(appName);
    // The font is set character by character within each selected object. fontAndStyle goes in as
    // one string, so the caller must already have joined the two parts the way InDesign names its
    // fonts.
    return appScriptLines({
        "tell application " + app,
        "activate",
        "set theSelection to selection of application " + app,
        "repeat with sel in theSelection",
        "set applied font of every character of sel to  font " + appleScriptString(fontAndStyle),
        "end repeat",
        "end tell",
    });
}

QString KXAppScripts::wps(const QString& fontName, const QString& styleName) {
    // These two styles are left out of the name: "Demo Sans" with "Regular" stays "Demo Sans",
    // while "Bold" gives "Demo Sans Bold".
    const bool plain = styleName == QLatin1String("Regular") || styleName == QLatin1String("Heavy");
    const QString name = appleScriptString(plain ? fontName : fontName + ' ' + styleName);
    // Builds the line that types the same name into one of the dialog's font boxes, chosen by its
    // button number.
    const auto field = [&](int button) {
        return QStringLiteral("set value of text field 1 of pop up button %1 of group 1 to ").arg(button) +
               name;
    };
    // This drives the font dialog through its Chinese menu titles. The delay gives the dialog time
    // to open, and the title test keeps the typing and the Return key away from any other window.
    // The try block lets Return still be sent when one of the three boxes cannot be set.
    return appScriptLines({
        "tell application \"wpsoffice\"",
        "activate",
        "end tell",
        "tell application \"System Events\"",
        "tell process \"WPS Office\"",
        "click menu item \"字体...\" of menu \"格式\" of menu bar item \"格式\" of menu bar 1",
        "delay 0.3",
        "tell window 1",
        "if (title ends with \"字体\") then",
        "try",
        field(1),
        field(2),
        field(3),
        "end try",
        "keystroke return",
        "end if",
        "end tell",
        "end tell",
        "end tell",
    });
}

// Keynote offers no selection to scripts. Its lock command locks exactly the
// selected items, so the items whose lock state the command (or the unlock
// command) changes are the selection; each change is undone again.
QString KXAppScripts::keynote(const QString& postScriptName) {
    // With lockedBefore {false, true, false} and items 1 and 2 selected, locking gives {true,
    // true, false} and the first scan finds item 1. Undoing that restores the starting state,
    // which the second scan needs: unlocking gives {false, false, false} and finds item 2. Each
    // undo depends on changed, because undoing when nothing changed would take back the user's own
    // last edit.
    return appScriptLines({
        "tell application \"Keynote\"",
        "activate",
        "set lockedBefore to locked of every iWork item of current slide of document 1",
        "end tell",
        keynoteMenuClick("锁定", "排列"),
        "delay 0.3",
        "set childItems to {}",
        keynoteLockChangeScan("(item i of lockedNow) and not (item i of lockedBefore)"),
        "if changed then " + keynoteMenuClick("撤销锁定", "编辑"),
        "delay 0.3",
        keynoteMenuClick("解锁", "排列"),
        "delay 0.3",
        keynoteLockChangeScan("not (item i of lockedNow) and (item i of lockedBefore)"),
        "delay 0.5",
        "if changed then " + keynoteMenuClick("撤销解锁", "编辑"),
        "tell application \"Keynote\"",
        "repeat with n from 1 to count of childItems",
        "set childItemVar to item n of childItems",
        "set the font of object text of item childItemVar of every iWork item of current slide of document 1 "
        "to " +
            appleScriptString(postScriptName),
        "end repeat",
        "end tell",
    });
}

// Menu items are found by their visible title, so the caller must say which language Sketch's menu
// bar is in.
QString KXAppScripts::sketchClick(bool chineseMenu) {
    if (chineseMenu)
        return appScriptLines({
            "tell application \"Sketch\" to activate",
            "tell application \"System Events\"",
            "tell menu bar item \"插件\" of menu bar 1 of process \"Sketch\"",
            "tell menu item \"QuillonetFont\" of menu 1",
            "tell menu item of menu 1",
            "click",
            "end tell",
            "end tell",
            "end tell",
            "end tell",
        });
    // The submenu and the command inside it have the same title, so the path goes through
    // QuillonetFont twice before the click.
    return appScriptLines({
        "tell application \"Sketch\" to activate",
        "tell application \"System Events\" to tell process \"Sketch\"",
        "set FirItem to menu bar item \"Plugins\" of menu bar 1",
        "set secItem to menu item \"QuillonetFont\" of menu 1 of FirItem",
        "set thrItem to menu item \"QuillonetFont\" of menu 1 of secItem",
        "click thrItem",
        "end tell",
    });
}

QString KXAppScripts::sketchPluginScript(const QString& postScriptName) {
    // The plugin language accepts Objective-C calls within JavaScript, so the name lands in an
    // @'...' literal and needs the single-quote escaping: O'Neil becomes O\'Neil. Each layer keeps
    // its own point size, and an empty selection only writes a log line. The lines are joined with
    // CR LF instead of the default line feed.
    return appScriptLines(
        {
            "var onRun = function(context) {",
            "var selectedLayer = context.selection;",
            "var selectedCount = selectedLayer.count();",
            "if (selectedCount == 0) {",
            "log('No layers are selected.');",
            "} else {",
            "log('Selected layers:');",
            "for (var i = 0; i < selectedCount; i++) {",
            "var layer = selectedLayer[i];",
            "log(layer.font());",
            "var myfont = [NSFont fontWithName:@'" + javaScriptSingleQuoted(postScriptName) +
                "' size:layer.font().pointSize()];",
            "[layer setFont: myfont];",
            "}",
            "}",
            "};",
        },
        QStringLiteral("\r\n"));
}
