#pragma once
// The Sketch plug-in "QuillonetFont.sketchplugin": one command that sets a
// font on the selected layers. It is written anew for every font, since the
// font's PostScript name is part of its script, staged in the cache folder and
// copied into Sketch's plug-in folder (the "sketch_plugin_dir" setting).

#include <QByteArray>
#include <QString>

class KXSketchPlugin {
  public:
    static QString pluginsDir();
    static QString bundlePath();  // <plug-in folder>/QuillonetFont.sketchplugin
    static QString stagingDir();  // <cache folder>/QuillonetFont
    static QByteArray manifestJson();

    // Replaces the installed plug-in with one for postScriptName. Failures are
    // logged only: a failed write leaves the previous plug-in or none.
    static bool install(const QString& postScriptName);
};
