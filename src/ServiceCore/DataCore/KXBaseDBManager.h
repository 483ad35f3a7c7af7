#pragma once
// The only way into the catalogue database (fp_fonts, fp_keyword, fp_vip_rule).
// Each manager owns one connection on its own serial queue; every statement
// runs there while the caller waits. Statements arrive with their outside
// values as bound parameters, never inside the SQL text.

#include "Home/HomeData/KXFontEntry.h"
#include "Home/HomeData/KXWebActiveFontModel.h"
#include "Platform/Blocks.h"
#include "ServiceCore/DataCore/KXSqlQuery.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace Dispatch {
class SerialQueue;
}
class SqliteDatabase;

class KXBaseDBManager {
  public:
    // The process-wide manager over KXPaths::catalogueFile().
    static KXBaseDBManager& shareDBManager();

    // A manager of its own over the working catalogue (installed first when missing).
    KXBaseDBManager();
    explicit KXBaseDBManager(const QString& path);
    ~KXBaseDBManager();
    KXBaseDBManager(const KXBaseDBManager&) = delete;
    KXBaseDBManager& operator=(const KXBaseDBManager&) = delete;

    Dispatch::SerialQueue& myQueue() const { return *m_queue; }
    bool isOpen() const;
    QString path() const { return m_path; }

    // The home list: families always folded.
    KXFontEntryList homeBaseDataArrayBySqlStr(const KXSqlQuery& query);
    // Families folded only while KXGlobalDataBase::familyFontState() holds.
    KXFontEntryList dataArrayBySqlStr(const KXSqlQuery& query);
    KXFontEntryList soringDataBySqlString(const KXSqlQuery& query);
    // Number of rows of a SELECT; -1 when it fails.
    qint64 countBySqlStr(const KXSqlQuery& query);

    // The font_info JSON object of the font, or an invalid value.
    QVariant fontInfoByFontid(int fontid);
    // "" without a row, a null text for a NULL value.
    QString marketingInfoByFontid(int fontid);
    QVariantMap vipInfoByViptype(const QString& vipType);
    // Family name, heat, character set and weight of every font the user may see.
    std::vector<KXWebActiveFontModelPtr> getSortnameAndHeatInfo();
    // Design-tool entries of the web-activated member fonts among the ids (members only).
    QVariantList jsDesignFontInfoByFontids(const QString& fontids);

    // Inserts or updates (by fontid) the records of an incremental package in
    // one transaction. Any failed record rolls the whole package back.
    // callBack is called exactly once, after the transaction has ended, with
    // true only when every record was written and committed.
    void updateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack);

    // Puts a whole new catalogue in place of this manager's file. The file must
    // lie beside the catalogue (same file system). It is checked on a connection
    // of its own first (opens, integrity check, the three tables); then every
    // connection is closed, the old journal files are removed, the file is
    // renamed over the catalogue and the catalogue reopened. done(true) only
    // when the new catalogue is open; on any failure the old file stays.
    void replaceDatabaseFile(const QString& verifiedFile, const BoolBlock& done);
    // The checks above, on a read-only connection of its own.
    static bool isUsableCatalogueFile(const QString& path, QString* why = nullptr);

    // The codeid condition for the user's character-set settings ("bigFontsSet",
    // "GB12345Fonts"); fixed SQL text without outside values.
    static QString codeidCondition();

    // Copies the shipped catalogue to the working location when it is missing.
    static bool installCatalogueIfMissing();

  private:
    KXFontEntryList readEntries(const KXSqlQuery& query, bool foldFamilies);

    QString m_path;
    std::unique_ptr<SqliteDatabase> m_db;  // used on m_queue only
    std::unique_ptr<Dispatch::SerialQueue> m_queue;
};
