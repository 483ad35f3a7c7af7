#pragma once
// The script texts that set the font of the current selection in each
// supported application. Every outside value (font names, the application's
// name) enters a script only as an escaped string literal of the script's
// language, so no name can change what a script does.

#include <QString>

class KXAppScripts {
  public:
    // An AppleScript string literal, quotes included: backslash, double quote
    // and line breaks escaped.
    static QString appleScriptString(const QString& text);
    // The inside of a single-quoted JavaScript string literal: backslash,
    // single quote and line terminators escaped.
    static QString javaScriptSingleQuoted(const QString& text);

    static QString word(const QString& postScriptName);
    static QString powerPoint(const QString& postScriptName);
    static QString photoshop(const QString& appName, const QString& postScriptName);
    static QString illustrator(const QString& postScriptName);
    // fontAndStyle: the family, a tab and the style, as InDesign names a font.
    static QString inDesign(const QString& appName, const QString& fontAndStyle);
    static QString wps(const QString& fontName, const QString& styleName);
    static QString keynote(const QString& postScriptName);
    // Clicks the plug-in's menu entry, through Sketch's Chinese or English menu bar.
    static QString sketchClick(bool chineseMenu);
    // The Sketch plug-in command that sets the font on the selected layers (CRLF lines).
    static QString sketchPluginScript(const QString& postScriptName);
};
