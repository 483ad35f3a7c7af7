#pragma once
// Sets a font on the selected objects of a running Inkscape through the
// actions it publishes on the session bus (org.gtk.Actions on
// /org/inkscape/Inkscape): "object-set-property" with "font-family,<value>",
// then the weight and the style. The bus name must belong to the process that
// owns the front window, and the action must be listed before it is used.
//
// The action takes one text and splits it at every comma, so the family goes
// as a quoted CSS string in which a comma, a quote, a backslash, a semicolon
// and line breaks are CSS escapes: the style holds the family as typed.

#include "Platform/ScriptRunner/ScriptRunner.h"

#include <QString>

class InkscapeDriver {
  public:
    static constexpr int kCallTimeoutMs = 3000;

    ScriptResult setFont(const AppFontRequest& request);

    // The family as a CSS string value without a bare comma.
    static QString cssFamily(const QString& family);
};
