#pragma once
// The program's own table of the fonts on this machine ("localfonts.sqlite",
// table "localFonts"): the fonts of the font folders, the other fonts that
// fontconfig offers, and the catalogue fonts the program installed. Fonts
// found on the machine are identified by a hash of their names, reported to
// the service (sendLocalFonts) and stored with the id it answers.
//
// Every user creates its own analyser; all of them work on the process's one
// store (KXLocalFontsStore::shared()), whose statements run on its queue while
// the caller waits. Outside values enter statements only as bound parameters.
//
// The launch scan runs off the main thread; reports and their answers run on
// the main thread, storing runs off it again. Analyses of files are kept in a
// cache table keyed by path, size and modification time, so a scan with
// nothing changed opens no font file.
//
// The work is shared by three parts behind these operations: the scanner
// (KXLocalFontsScanner: what the machine holds), the store (KXLocalFontsStore:
// the database file) and the reporter (KXLocalFontsReporter: the service).

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Blocks.h"
#include "TTFFontsAnalysis/KXLocalFontsReporter.h"
#include "TTFFontsAnalysis/KXLocalFontsScanner.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class KXLocalFontsAnalyzer {
  public:
    static constexpr int kReportChunk = KXLocalFontsReporter::kReportChunk;
    static constexpr qint64 kUnusableDatabaseSize = KXLocalFontsStore::kUnusableDatabaseSize;
    // Pseudo path of a font of the member-font store, followed by its id.
    static constexpr const char* kMemberFontPrefix = KXLocalFontsScanner::kMemberFontPrefix;

    KXLocalFontsAnalyzer();
    ~KXLocalFontsAnalyzer();
    KXLocalFontsAnalyzer(const KXLocalFontsAnalyzer&) = delete;
    KXLocalFontsAnalyzer& operator=(const KXLocalFontsAnalyzer&) = delete;

    // The database path (its folder is created).
    static QString getdbpath();
    // The font folders scanned, each with its subfolders: the user's font
    // folder, ~/.fonts, /usr/local/share/fonts, /usr/share/fonts.
    static QStringList defaultFontFolders();
    void setFontFolders(const QStringList& folders);

    // Start-up: initLocalDB, then (off the calling thread) removeNotLocalFonts
    // and the launch scan. done runs on the main thread once every report has
    // been answered and stored.
    void initLocalFontsManager(VoidBlock done = {});
    // Opens the database; a file of kUnusableDatabaseSize bytes or less is replaced by an empty one.
    void initLocalDB();
    void createLocalDB();
    // Deletes the rows of fonts that are no longer offered; a store font's row
    // stays while its store file exists.
    void removeNotLocalFonts();
    // The launch scan: new fonts reported in chunks of kReportChunk, stored
    // with the answered ids. done as for initLocalFontsManager.
    void insertLocalFontsToDB(VoidBlock done = {});

    // Font information records of the files in the font folders (computed once per analyser).
    QVariantList getLocalFontsArray();
    // The record of a file (or of a store font named by its pseudo path), with
    // "ttfSize" and "font_md5"; none when the analysis rejects it or it is empty.
    std::optional<QVariantMap> fontDetailInfoWithFontPathStr(const QString& path) const;
    // Answers none for every path: fontDetailInfoWithFontPathStr reads files.
    std::optional<QVariantMap> localFontsDetailInfoWithFontPathStr(const QString& path) const;

    // Records a font the program installed (the record carries "fontid").
    void insertFontToLocalDB(const QVariantMap& fontInfo);
    // Analyses the file, reports it alone and stores it with the answered id.
    void insertFontToLocalDBWithPath(const QString& path);
    // Stores records in one transaction; records without "fontid" or with an
    // id already stored are left out. callBack(true) afterwards.
    void insertdateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack = {});
    // Reports the items (main thread) and stores the records with the answered
    // ids; done on the main thread after the answer was handled.
    void setFontsInfo(const QVariantList& items, const QVariantList& records, VoidBlock done = {});
    // Puts the answered ids ({"font_md5", "font_id"}) into the records with the same hash and stores them.
    void setFontidToFontsInfo(const QVariantList& records, const QVariantList& fontids);

    // Row records {"fontid", "fontname", "ps_name", "ttfPath", "isLocalFont": 1}, newest first.
    QVariantList getLocalFontInfoArray();
    // Row records of the ids of a comma list, in its order.
    QVariantList localFontsDetailInfoWithFontIDs(const QString& fontids);
    // Rows whose name contains the keyword (LIKE match), as font records for the my-fonts search.
    std::vector<KXFontBaseModelPtr> searchLocalFontsBykeyWord(const QString& keyWord);
    // Design-tool entries of the rows of these files whose ids are web-activated.
    QVariantList jsDesignFontInfoByFontPaths(const QStringList& paths);

    // The font hash: MD5 of the four Windows names and the size (or glyph count) text.
    static QString fontMd5(const QVariantMap& info, const QString& sizeText);
    // What the service is told of one record.
    static QVariantMap uploadItem(const QVariantMap& record, bool encodeVersion);
    // The text of a report: compact JSON, "/" not escaped.
    static QString reportText(const QVariantList& items);

  private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
