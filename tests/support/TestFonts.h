#pragma once
// A private fontconfig setup for tests: only the given font folders, the user
// font folder and the user's conf.d (where the session-font file goes), with
// the cache under the test HOME. fc-* programs started with the same
// FONTCONFIG_FILE see the same fonts.

#include <QString>
#include <QStringList>

namespace testing_support {

// Writes the fonts.conf under the test HOME, sets FONTCONFIG_FILE to it and
// reloads FontServices' and the toolkit's configurations; returns the file's path.
QString useTestFontconfig(const QStringList& fontDirs = {});
// The folder of the interface's font (the Chinese text of every page), when
// the machine has it: none else.
QStringList interfaceFontDirs();
// Copies the named files of tests/fixtures/fonts into a new folder under the
// test HOME (not scanned unless given to useTestFontconfig); returns the folder.
QString copyFontFixtures(const QStringList& names, const QString& folderName = "fixture-fonts");

}  // namespace testing_support
