#include "ServiceCore/DataCore/KXBaseDBManager.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {

// Columns an update writes, in order; fontid last so the UPDATE can bind it in WHERE.
const QStringList& updateColumns() {
    static const QStringList columns = {
        "fontname",  "image",        "night_image", "download_url",  "time",        "heat",
        "ps_name",   "font_weight",  "type",        "language",      "tags",        "show_img",
        "codeid",    "default_sort", "partner_id",  "ser_name_take", "m_made_time", "font_en_name",
        "new_image", "is_sell",      "is_install",  "marketing",     "is_show",     "is_sort_default",
        "sort_name", "has_info",     "fontid"};
    return columns;
}

// A comma list of font ids as a set of ids; only items that are exactly an
// id's decimal text count, as when the text is compared with the id's text.
QSet<int> idSet(const QStringList& items) {
    QSet<int> ids;
    ids.reserve(items.size());
    for (const QString& item : items) {
        bool ok = false;
        const int id = item.toInt(&ok);
        if (ok && QString::number(id) == item) ids.insert(id);
    }
    return ids;
}

// What a reader needs from outside the database, taken before its statement runs.
struct MarkSets {
    QSet<int> recommended;
    QSet<int> webFamily;
    QSet<int> webActive;

    static MarkSets take() {
        const KXCatalogueContext& context = KXCatalogueContext::current();
        MarkSets sets;
        const QString recommendFont = context.recommend_font();
        if (!recommendFont.isEmpty()) sets.recommended = idSet(recommendFont.split(','));
        sets.webFamily = idSet(context.webFamilyFontList());
        if (!sets.webFamily.isEmpty()) sets.webActive = idSet(context.webActiveFontList());
        return sets;
    }
};

// Column positions of one result set, looked up once per statement.
class RowMapper {
  public:
    explicit RowMapper(const SqliteStatement& stmt) {
        QHash<QString, int> byName;
        for (int i = stmt.columnCount() - 1; i >= 0; --i) byName.insert(stmt.columnName(i).toLower(), i);
        auto at = [&](const char* name) { return byName.value(QLatin1String(name), -1); };
        m_download_url = at("download_url");
        m_fontname = at("fontname");
        m_night_image = at("night_image");
        m_ser_name_take = at("ser_name_take");
        m_ps_name = at("ps_name");
        m_language = at("language");
        m_image = at("image");
        m_marketing = at("marketing");
        m_sort_name = at("sort_name");
        m_show_img = at("show_img");
        m_new_image = at("new_image");
        m_fontid = at("fontid");
        m_time = at("time");
        m_is_sort_default = at("is_sort_default");
        m_heat = at("heat");
        m_has_info = at("has_info");
        m_font_weight = at("font_weight");
        m_is_sell = at("is_sell");
        m_is_install = at("is_install");
        m_codeid = at("codeid");
        m_type = at("type");
        m_is_3d = at("is_3d");
        m_keyword = at("keyword");
    }

    KXFontBaseModelPtr map(const SqliteStatement& s, const MarkSets& marks) {
        auto m = std::make_shared<KXFontBaseModel>();
        m->download_url = text(s, m_download_url);
        m->fontname = text(s, m_fontname);
        m->night_image = text(s, m_night_image);
        m->ser_name_take = shared(s, m_ser_name_take);
        m->ps_name = text(s, m_ps_name);
        m->language = shared(s, m_language);
        m->image = text(s, m_image);
        m->marketing = shared(s, m_marketing);
        m->sort_name = text(s, m_sort_name);
        m->show_img = text(s, m_show_img);
        m->isnew_imgage = text(s, m_new_image);
        m->fontid = integer(s, m_fontid);
        m->time = integer(s, m_time);
        m->is_sort_default = integer(s, m_is_sort_default);
        m->heat = integer(s, m_heat);
        m->has_info = integer(s, m_has_info);
        m->font_weight = integer(s, m_font_weight);
        m->is_sell = m_is_sell >= 0 ? s.int64Value(m_is_sell) : 0;
        m->is_install = integer(s, m_is_install);
        m->codeid = integer(s, m_codeid);
        m->type = integer(s, m_type);
        m->is_3d = integer(s, m_is_3d) != 0;
        m->is_like = 1;
        // A keyword row has no name or id of its own: it shows its keyword.
        if (m->fontname.isEmpty() && m->fontid < 1) m->fontname = text(s, m_keyword);
        m->isRecommend = marks.recommended.contains(m->fontid);
        if (marks.webFamily.contains(m->fontid)) m->isActivedFont = marks.webActive.contains(m->fontid);
        return m;
    }

  private:
    static QString text(const SqliteStatement& s, int column) {
        return column >= 0 ? s.textValue(column) : QString();
    }
    static int integer(const SqliteStatement& s, int column) { return column >= 0 ? s.intValue(column) : 0; }

    // Columns with few distinct values share one string per value, which keeps
    // a large result small.
    QString shared(const SqliteStatement& s, int column) {
        if (column < 0) return {};
        int size = 0;
        const char* raw = s.rawText(column, &size);
        if (!raw) return {};
        const QByteArray key = QByteArray::fromRawData(raw, size);
        auto it = m_pool.constFind(key);
        if (it != m_pool.cend()) return *it;
        const QString value = size ? QString::fromUtf8(raw, size) : QString(QLatin1String(""));
        m_pool.insert(QByteArray(raw, size), value);
        return value;
    }

    QHash<QByteArray, QString> m_pool;
    int m_download_url, m_fontname, m_night_image, m_ser_name_take, m_ps_name, m_language, m_image,
        m_marketing, m_sort_name, m_show_img, m_new_image, m_fontid, m_time, m_is_sort_default, m_heat,
        m_has_info, m_font_weight, m_is_sell, m_is_install, m_codeid, m_type, m_is_3d, m_keyword;
};

// Folds records of one family (equal sort_name) into the entry of its first record.
class FamilyFolder {
  public:
    FamilyFolder(KXFontEntryList& out, const MarkSets& marks) : m_out(out), m_marks(marks) {}

    void add(KXFontBaseModelPtr record) {
        if (record->sort_name.isNull()) {
            m_out.emplace_back(std::move(record));
            return;
        }
        const auto seen = m_positions.constFind(record->sort_name);
        if (seen == m_positions.cend()) {
            m_positions.insert(record->sort_name, m_out.size());
            m_out.emplace_back(std::move(record));
            return;
        }
        auto& fonts = m_out[*seen].fonts;
        if (m_marks.webFamily.contains(record->fontid)) {
            fonts.push_back(std::move(record));
        } else if (record->isRecommend) {
            fonts.insert(fonts.begin(), std::move(record));
        } else if (record->is_sort_default != 0) {
            const bool afterRecommended = fonts.front()->isRecommend;
            fonts.insert(fonts.begin() + (afterRecommended ? 1 : 0), std::move(record));
        } else {
            fonts.push_back(std::move(record));
        }
        fonts.front()->familyNum = fonts.size();
    }

  private:
    KXFontEntryList& m_out;
    const MarkSets& m_marks;
    QHash<QString, size_t> m_positions;
};

bool prepared(SqliteStatement& stmt, SqliteDatabase& db, const KXSqlQuery& query) {
    if (!stmt.isValid() || !stmt.bindAll(query.values)) {
        KXLogError(QStringLiteral("catalogue statement failed: %1").arg(db.lastError()));
        return false;
    }
    return true;
}

}  // namespace

KXBaseDBManager& KXBaseDBManager::shareDBManager() {
    static KXBaseDBManager* shared = new KXBaseDBManager();  // lives as long as the process
    return *shared;
}

KXBaseDBManager::KXBaseDBManager()
    : KXBaseDBManager((installCatalogueIfMissing(), KXPaths::catalogueFile())) {}

KXBaseDBManager::KXBaseDBManager(const QString& path)
    : m_path(path),
      m_db(std::make_unique<SqliteDatabase>()),
      m_queue(std::make_unique<Dispatch::SerialQueue>(QStringLiteral("KXBaseDBManager"))) {
    m_queue->sync([this] {
        if (!m_db->open(m_path)) KXLogError(QStringLiteral("catalogue: %1").arg(m_db->lastError()));
    });
}

KXBaseDBManager::~KXBaseDBManager() {
    m_queue->sync([this] { m_db.reset(); });
}

bool KXBaseDBManager::isOpen() const {
    bool open = false;
    m_queue->sync([&] { open = m_db->isOpen(); });
    return open;
}

QString KXBaseDBManager::codeidCondition() {
    const UserDefaults& defaults = UserDefaults::standard();
    const bool big = defaults.integer(KXDefaultsKey::bigFontsSet) != 0;
    const bool gb12345 = defaults.integer(KXDefaultsKey::GB12345Fonts) != 0;
    if (big && gb12345) return QStringLiteral("codeid != 0");
    if (big) return QStringLiteral("codeid != 2");
    if (gb12345) return QStringLiteral("codeid != 3");
    return QStringLiteral("codeid != 3 AND codeid != 2");
}

KXFontEntryList KXBaseDBManager::readEntries(const KXSqlQuery& query, bool foldFamilies) {
    const MarkSets marks = MarkSets::take();
    KXFontEntryList entries;
    m_queue->sync([&] {
        SqliteStatement stmt = m_db->prepare(query.sql);
        if (!prepared(stmt, *m_db, query)) return;
        RowMapper mapper(stmt);
        FamilyFolder folder(entries, marks);
        SqliteStatement::Step step;
        while ((step = stmt.step()) == SqliteStatement::Step::Row) {
            KXFontBaseModelPtr record = mapper.map(stmt, marks);
            if (foldFamilies) {
                folder.add(std::move(record));
            } else {
                entries.emplace_back(std::move(record));
            }
        }
        if (step == SqliteStatement::Step::Error)
            KXLogError(QStringLiteral("catalogue read failed: %1").arg(m_db->lastError()));
    });
    return entries;
}

KXFontEntryList KXBaseDBManager::homeBaseDataArrayBySqlStr(const KXSqlQuery& query) {
    return readEntries(query, true);
}

KXFontEntryList KXBaseDBManager::dataArrayBySqlStr(const KXSqlQuery& query) {
    return readEntries(query, KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState());
}

KXFontEntryList KXBaseDBManager::soringDataBySqlString(const KXSqlQuery& query) {
    return dataArrayBySqlStr(query);
}

qint64 KXBaseDBManager::countBySqlStr(const KXSqlQuery& query) {
    qint64 count = -1;
    m_queue->sync([&] {
        SqliteStatement stmt = m_db->prepare(QStringLiteral("SELECT count(*) FROM (%1)").arg(query.sql));
        if (prepared(stmt, *m_db, query) && stmt.step() == SqliteStatement::Step::Row)
            count = stmt.int64Value(0);
    });
    return count;
}

QVariant KXBaseDBManager::fontInfoByFontid(int fontid) {
    QString info = QStringLiteral("");
    m_queue->sync([&] {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT font_info FROM fp_fonts WHERE fontid = ?"));
        if (!prepared(stmt, *m_db, {{}, {fontid}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) info = stmt.textValue(0);
    });
    if (info.isEmpty()) return {};
    QString error;
    const QVariant parsed = Json::parse(info.toUtf8(), &error);
    if (!parsed.isValid()) {
        KXLogError(QStringLiteral("json解析失败：%1").arg(error));
        return {};
    }
    return parsed;
}

QString KXBaseDBManager::marketingInfoByFontid(int fontid) {
    QString marketing = QStringLiteral("");
    m_queue->sync([&] {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT marketing FROM fp_fonts WHERE fontid = ?"));
        if (!prepared(stmt, *m_db, {{}, {fontid}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) marketing = stmt.textValue(0);
    });
    return marketing;
}

QVariantMap KXBaseDBManager::vipInfoByViptype(const QString& vipType) {
    QVariantMap info;
    m_queue->sync([&] {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT rule, content FROM fp_vip_rule WHERE vip_type = ?"));
        if (!prepared(stmt, *m_db, {{}, {vipType}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) {
            info.insert(QStringLiteral("rule"), stmt.textValue(0));
            info.insert(QStringLiteral("content"), stmt.textValue(1));
        }
    });
    return info;
}

std::vector<KXWebActiveFontModelPtr> KXBaseDBManager::getSortnameAndHeatInfo() {
    QString sql = QStringLiteral("SELECT fontid, sort_name, heat, codeid, font_weight FROM fp_fonts WHERE ") +
                  codeidCondition();
    if (!KXCatalogueContext::current().isMembership()) sql += QStringLiteral(" AND tags NOT LIKE '%,vip,%'");
    sql += QStringLiteral(" ORDER BY default_sort DESC, is_sort_default DESC");
    std::vector<KXWebActiveFontModelPtr> models;
    m_queue->sync([&] {
        SqliteStatement stmt = m_db->prepare(sql);
        if (!prepared(stmt, *m_db, {})) return;
        while (stmt.step() == SqliteStatement::Step::Row) {
            auto m = std::make_shared<KXWebActiveFontModel>();
            m->fontid = stmt.intValue(0);
            m->sort_name = stmt.textValue(1);
            m->heat = stmt.intValue(2);
            m->codeid = stmt.intValue(3);
            m->font_weight = stmt.intValue(4);
            models.push_back(std::move(m));
        }
    });
    return models;
}

QVariantList KXBaseDBManager::jsDesignFontInfoByFontids(const QString& fontids) {
    KXCatalogueContext& context = KXCatalogueContext::current();
    if (!context.isMembership()) return {};
    const QStringList activeList = context.webActiveFontList();
    const QSet<QString> active(activeList.cbegin(), activeList.cend());
    QList<QPair<int, QString>> rows;
    m_queue->sync([&] {
        SqliteStatement stmt = m_db->prepare(QStringLiteral(
            "SELECT fontid, fontname FROM fp_fonts WHERE instr(',' || ?1 || ',', ',' || fontid || ',') > 0 "
            "ORDER BY instr(',' || ?1 || ',', ',' || fontid || ',')"));
        if (!prepared(stmt, *m_db, {{}, {fontids}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) rows.append({stmt.intValue(0), stmt.textValue(1)});
    });
    const QString home = KXPaths::home();
    QVariantList entries;
    for (const auto& [fontid, name] : rows) {
        const QString id = QString::number(fontid);
        if (!active.contains(id)) continue;
        QString path = context.memberFontPath(fontid);
        if (path.startsWith(home + "/")) path = "~" + path.mid(home.size());
        entries.append(QVariantMap{{"id", id}, {"font_name", name}, {"path", path}});
    }
    return entries;
}

void KXBaseDBManager::updateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack) {
    bool ok = false;
    m_queue->sync([&] {
        if (!m_db->isOpen()) {
            KXLogError(QStringLiteral("catalogue update: the database is not open"));
            return;
        }
        const QStringList& columns = updateColumns();
        QStringList assignments;
        for (qsizetype i = 0; i + 1 < columns.size(); ++i) assignments << columns.at(i) + " = ?";
        SqliteStatement exists =
            m_db->prepare(QStringLiteral("SELECT count(*) FROM fp_fonts WHERE fontid = ?"));
        SqliteStatement update = m_db->prepare(
            QStringLiteral("UPDATE fp_fonts SET %1 WHERE fontid = ?").arg(assignments.join(", ")));
        SqliteStatement insert =
            m_db->prepare(QStringLiteral("INSERT INTO fp_fonts (%1) VALUES (%2)")
                              .arg(columns.join(", "), QStringList(columns.size(), "?").join(", ")));
        if (!exists.isValid() || !update.isValid() || !insert.isValid()) {
            KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
            return;
        }
        SqliteTransaction transaction(*m_db);
        if (!transaction.isActive()) {
            KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
            return;
        }
        for (qsizetype n = 0; n < records.size(); ++n) {
            const QVariant& item = records.at(n);
            const QVariantMap record = item.toMap();
            const qint64 fontid = Json::toInt(record.value(QStringLiteral("fontid")), -1);
            if (item.typeId() != QMetaType::QVariantMap || fontid < 0) {
                KXLogError(QStringLiteral("catalogue update: record %1 has no font id").arg(n));
                return;  // rolls back
            }
            exists.reset();
            exists.bindInt(1, fontid);
            if (exists.step() != SqliteStatement::Step::Row) {
                KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
                return;
            }
            SqliteStatement& write = exists.int64Value(0) > 0 ? update : insert;
            write.reset();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QVariant value = record.value(columns.at(c));
                const bool container =
                    value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList;
                if (Json::isNull(value)) {
                    write.bindNull(int(c) + 1);
                } else {
                    write.bindText(int(c) + 1,
                                   container ? QString::fromUtf8(Json::write(value)) : Json::toText(value));
                }
            }
            if (!write.runToEnd()) {
                KXLogError(
                    QStringLiteral("catalogue update: font %1: %2").arg(fontid).arg(m_db->lastError()));
                return;
            }
        }
        ok = transaction.commit();
        if (!ok) KXLogError(QStringLiteral("catalogue update: commit failed: %1").arg(m_db->lastError()));
    });
    if (callBack) callBack(ok);
}

bool KXBaseDBManager::isUsableCatalogueFile(const QString& path, QString* why) {
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadOnly)) return fail(db.lastError());
    SqliteStatement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!check.isValid() || check.step() != SqliteStatement::Step::Row) return fail(db.lastError());
    if (check.textValue(0) != QLatin1String("ok")) return fail(check.textValue(0));
    for (const char* table : {"fp_fonts", "fp_keyword", "fp_vip_rule"}) {
        SqliteStatement found = db.prepare(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
        found.bindText(1, QString::fromLatin1(table));
        if (found.step() != SqliteStatement::Step::Row || found.int64Value(0) != 1)
            return fail(QStringLiteral("no table %1").arg(QLatin1String(table)));
    }
    return true;
}

void KXBaseDBManager::replaceDatabaseFile(const QString& verifiedFile, const BoolBlock& done) {
    bool ok = false;
    m_queue->sync([&] {
        QString why;
        if (!isUsableCatalogueFile(verifiedFile, &why)) {
            KXLogError(QStringLiteral("catalogue swap: %1 refused: %2").arg(verifiedFile, why));
            return;
        }
        // Fold the journal into the old file so it stays whole if the swap fails below.
        if (m_db->isOpen()) m_db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        m_db->close();
        // A journal left beside the new file would be replayed into it.
        QFile::remove(m_path + "-wal");
        QFile::remove(m_path + "-shm");
        ok =
            ::rename(QFile::encodeName(verifiedFile).constData(), QFile::encodeName(m_path).constData()) == 0;
        if (!ok) KXLogError(QStringLiteral("catalogue swap: cannot rename %1").arg(verifiedFile));
        if (!m_db->open(m_path)) {
            KXLogError(QStringLiteral("catalogue: %1").arg(m_db->lastError()));
            ok = false;
        }
    });
    if (done) done(ok);
}

bool KXBaseDBManager::installCatalogueIfMissing() {
    const QString target = KXPaths::catalogueFile();
    if (QFileInfo::exists(target)) return true;
    const QString shipped = KXPaths::resourcesDir() + "/fonts.sqlite";
    KXPaths::ensureDir(QFileInfo(target).absolutePath());
    // Copy beside the target first so a half-written copy is never taken for the catalogue.
    const QString partial = target + ".part";
    QFile::remove(partial);
    if (!QFile::copy(shipped, partial)) {
        KXLogError(QStringLiteral("catalogue: cannot copy %1").arg(shipped));
        return false;
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QFileInfo::exists(target);
    }
    return true;
}
