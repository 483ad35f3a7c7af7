#pragma once
// The search history: "fontsearch.plist" in the download folder, an array of
// texts, newest first. The program writes at most kLimit entries and never two
// equal ones (texts compare exactly); a longer file written elsewhere is only
// cut down when a new text is added. Plain functions over a QStringList: the
// page keeps the list, changes it in place and writes it back whole.

#include <QString>
#include <QStringList>

class KXSearchHistory {
  public:
    static constexpr int kLimit = 20;

    // KXPaths::fontsDownloadDir() + "/fontsearch.plist".
    static QString filePath();
    // The texts of the file; empty when it is missing, unreadable or not an array.
    static QStringList read(const QString& path = filePath());
    // Puts text first: an equal entry moves to the front; a full history
    // without it drops its oldest entries down to kLimit − 1 first.
    static void record(QStringList& history, const QString& text);
    // Replaces the file atomically (an empty list writes an empty array); false
    // when it cannot be written, e.g. while the folder does not exist yet.
    static bool write(const QStringList& history, const QString& path = filePath());
};
