#pragma once
// A property-list dictionary of the download folder that several completion
// handlers change: "fontsPlist.plist" (font name to installed file) and
// "tempFonts.plist" (font id to downloaded archive). Each file has one owner,
// a serial queue shared by all of them: every change re-reads the file, sets
// one entry and rewrites it atomically there, so no entry is lost.

#include <QString>
#include <QVariantMap>

class KXFontPathsFile {
  public:
    static constexpr const char* kFontsPlist = "fontsPlist.plist";
    static constexpr const char* kTempFonts = "tempFonts.plist";

    // The owner of a file of the download folder (KXPaths::fontsDownloadDir()).
    static KXFontPathsFile fontsPlist();
    static KXFontPathsFile tempFonts();
    explicit KXFontPathsFile(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    // The entries now in the file; empty when it is missing or unreadable.
    QVariantMap dictionary() const;
    QString value(const QString& key) const;
    // Adds or replaces one entry and waits until the file is written; false
    // when it could not be. A missing or unreadable file starts a new dictionary.
    bool setValue(const QString& key, const QString& value);
    // Removes one entry and waits until the file is written; false when it could
    // not be. A missing entry leaves the file as it is.
    bool removeValue(const QString& key);
    // Adds or replaces several entries in one write (the file is written also
    // when entries is empty); false when it could not be.
    bool setValues(const QVariantMap& entries);

  private:
    QString m_path;
};
