#pragma once
// What the machine holds: the font files of the font folders (each with its
// subfolders), the other fonts fontconfig offers, and the records the name
// analysis makes of them. Analyses are kept in the store's scan cache, so a
// scan with nothing changed opens no font file. Safe from any thread; one
// folder scan at a time, its result kept for the scanner's lifetime.

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class KXLocalFontsStore;

class KXLocalFontsScanner {
  public:
    // Pseudo path of a font of the member-font store, followed by its id.
    static constexpr const char* kMemberFontPrefix = "KXMemberFont:";

    explicit KXLocalFontsScanner(std::shared_ptr<KXLocalFontsStore> store);

    // The user's font folder, ~/.fonts, /usr/local/share/fonts, /usr/share/fonts.
    static QStringList defaultFontFolders();
    void setFontFolders(const QStringList& folders);

    // Font information records of the files in the font folders.
    QVariantList folderRecords();
    // The records of every offered font that the store does not know yet,
    // "addTime" set to now. A face that fontconfig offers from a collection
    // file and the folder scan did not record (it records a file's first face
    // only) carries the file as "ttfPath" and its index as "faceIndex".
    QVariantList newFonts();
    // The PostScript names fontconfig offers, hidden ones left out; none when it offers nothing at all.
    static std::optional<QSet<QString>> offeredPostScriptNames();
    // Whether a row's path names a store font whose file exists.
    static bool isStoreFontPresent(const QString& ttfPath);

    // The record of a file (or of a store font named by its pseudo path), with
    // "ttfSize" and "font_md5"; none when the analysis rejects it or it is empty.
    static std::optional<QVariantMap> fileRecord(const QString& path);
    // The record of one face of a font file as the scan makes it of a font
    // fontconfig offers outside the folders, with "font_md5"; none when the
    // face cannot be read or is hidden.
    static std::optional<QVariantMap> faceRecord(const QString& path, int index);
    // The font hash: MD5 of the four Windows names and the size (or glyph count) text.
    static QString fontMd5(const QVariantMap& info, const QString& sizeText);

  private:
    // What the scan keeps of an analysed file or face: the names it matches and
    // compares by, and the whole record as JSON (empty: still in the cache).
    struct Entry {
        QString key;
        QString pName;
        QString md5;
        QByteArray json;
    };

    std::vector<Entry> folderScan();
    // The analyses of the stamped files, from the cache where it still holds.
    template <typename Stamps, typename Analyser>
    std::vector<std::optional<Entry>> analyse(bool faces, const Stamps& stamps, const Analyser& analyser);
    QVariantMap recordOf(const Entry& entry);

    std::shared_ptr<KXLocalFontsStore> m_store;
    QMutex m_mutex;      // guards the folders and the folder scan's result
    QMutex m_scanMutex;  // one folder scan at a time
    QStringList m_folders;
    std::optional<std::vector<Entry>> m_folderEntries;
};
