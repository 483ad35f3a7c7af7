/*
 * Builds small SQLite catalogues with known rows and puts them where the catalogue code reads
 * them. One helper makes a complete file from nothing. Where a catalogue may already be in use,
 * the new one is written under a second name and handed to the manager of the existing file, which
 * swaps it in. The last two functions turn entry lists into plain ids, so that a test can compare
 * grouping and order as numbers.
 */
#include "support/CatalogueFixture.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueSchema.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace testing_support {

namespace {
// Takes the columns that differ in meaning between rows as arguments and fills the others with
// fixed values or values made from fontid, so font 101 gets the designer "D101".
QVariantMap font(int fontid, const QString& name, const QVariant& sortName, int isSortDefault,
                 int defaultSort, int heat, int codeid, const QString& tags, int isShow, int isInstall,
                 const QString& marketing) {
    return {{"fontid", fontid},
            {"fontname", name},
            {"sort_name", sortName},
            {"is_sort_default", isSortDefault},
            {"default_sort", defaultSort},
            {"heat", heat},
            {"codeid", codeid},
            {"tags", tags},
            {"is_show", isShow},
            {"is_install", isInstall},
            {"marketing", marketing},
            {"language", ",1,"},
            {"font_weight", 400},
            {"download_url", QStringLiteral("http://127.0.0.1/archives/%1.zip").arg(fontid)},
            {"image", QStringLiteral("http://127.0.0.1/images/%1.png").arg(fontid)},
            {"font_info", QStringLiteral("{\"designer\":\"D%1\"}").arg(fontid)}};
}
}  // namespace

// The rows stand in falling default_sort, from 90 to 10, while heat follows another order, so a
// test can tell which column sorted a list. Tags have a comma on both sides: a search for ",1,"
// finds ",1,2," but not ",2,12,".
QVariantList standardCatalogueFonts() {
    const QVariant null;
    return {
        font(101, "青柳隶书 常规", "qingliu", 1, 90, 50, 1, ",1,11,", 1, 1, ""),
        font(201, "无族宋体", null, 0, 85, 20, 1, ",3,vip,", 1, 0, "vip"),
        font(102, "青柳隶书 细", "qingliu", 0, 80, 40, 1, ",1,2,", 1, 1, ""),
        font(103, "青柳隶书 粗", "qingliu", 0, 70, 30, 1, ",2,12,", 1, 0, ""),
        font(301, "独体黑", "duti", 1, 60, 10, 1, ",1,3,11,", 1, 1, ""),
        font(401, "繁体明朝", "fanti", 0, 50, 60, 2, ",1,", 1, 1, ""),
        font(402, "大五楷", "dawu", 0, 40, 70, 3, ",2,", 1, 1, ""),
        font(403, "无集字", null, 0, 30, 80, 0, ",3,", 1, 1, ""),
        font(501, "隐藏圆体", "hidden", 0, 20, 5, 1, ",1,2,", 0, 1, ""),
        font(601, "会员行书", "huiyuan", 0, 10, 90, 1, ",vip,12,", 1, 0, "vip,new"),
    };
}

namespace {
bool writeNewCatalogue(const QString& path, const QVariantList& fonts) {
    // SQLite's side files go too: a log or journal left from an older database could be applied to
    // the new file of the same name.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
    KXPaths::ensureDir(QFileInfo(path).absolutePath());
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadWriteCreate)) return false;
    for (const QString& sql : KXCatalogueSchema::createStatements()) {
        if (!db.exec(sql)) return false;
    }
    SqliteTransaction transaction(db);
    const QStringList columns = KXCatalogueSchema::fontColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << "?";
    // Column names, marks and bound values all follow the order of columns, so a column added to
    // the schema is covered without a change here.
    SqliteStatement insert = db.prepare(
        QStringLiteral("INSERT INTO fp_fonts (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", ")));
    for (const QVariant& row : fonts) {
        const QVariantMap values = row.toMap();
        // SQLite takes new values only after a statement that has run is reset.
        insert.reset();
        // SQLite numbers its parameters from 1. A column the row does not name yields an invalid
        // QVariant.
        for (int i = 0; i < columns.size(); ++i) insert.bind(i + 1, values.value(columns.at(i)));
        if (!insert.runToEnd()) return false;
    }
    for (const char* keyword : {"黑体", "楷书"}) {
        if (!db.run("INSERT INTO fp_keyword (keyword) VALUES (?)", {QString::fromUtf8(keyword)}))
            return false;
    }
    if (!db.run("INSERT INTO fp_vip_rule (vip_type, rule, content) VALUES (?, ?, ?)",
                {"member", "会员规则", "会员内容"}))
        return false;
    return transaction.commit();
}
}  // namespace

bool writeCatalogue(const QString& path, const QVariantList& fonts) {
    if (!QFileInfo::exists(path)) return writeNewCatalogue(path, fonts);
    // The process's manager of the file may keep rows of it from an earlier
    // test: the new file goes in through the manager, which forgets them.
    const QString fresh = path + ".fresh";
    // The manager is given the new file only once it has been written in full; if writing fails,
    // the existing catalogue is left alone.
    return writeNewCatalogue(fresh, fonts) &&
           KXBaseDBManager::managerForPath(path).replaceDatabaseFile(fresh);
}

bool replaceWorkingCatalogue(const QVariantList& fonts) {
    const QString beside = KXPaths::catalogueFile() + QStringLiteral(".test-new");
    if (!writeNewCatalogue(beside, fonts)) return false;
    // Empty until the manager answers, which keeps "no answer yet" apart from "answered false".
    // The wait ends on either answer, and running out of time also returns false.
    std::optional<bool> replaced;
    KXBaseDBManager::shareDBManager().replaceDatabaseFile(beside, [&replaced](bool ok) { replaced = ok; });
    return waitUntil([&replaced] { return replaced.has_value(); }) && *replaced;
}

// An empty string means the catalogue could not be written, so callers should check the path
// before using it.
QString installStandardCatalogue() {
    const QString path = KXPaths::catalogueFile();
    return writeCatalogue(path, standardCatalogueFonts()) ? path : QString();
}

// Keeps the order of the entries and of the fonts in each; an entry without fonts gives an empty
// inner list.
QList<QList<int>> entryIds(const KXFontEntryList& entries) {
    QList<QList<int>> ids;
    for (const KXFontEntry& entry : entries) {
        QList<int> family;
        for (const auto& font : entry.fonts) family << font->fontid;
        ids << family;
    }
    return ids;
}

QList<int> firstIds(const KXFontEntryList& entries) {
    QList<int> ids;
    for (const KXFontEntry& entry : entries) ids << entry.first()->fontid;
    return ids;
}

}  // namespace testing_support
