/*
 * Owns one SQLite connection and reports failures through a stored message instead of exceptions.
 * open() publishes the handle only after the schema could be read, so the other methods need no
 * more than a null check to know whether they can work. prepare() hands out statements that report
 * their step errors back here through noteError(), and run() joins preparing, binding and stepping
 * into one call.
 */
#include "Platform/Sqlite/SqliteDatabase.h"

#include "Platform/Paths/NoRoom.h"
#include "Platform/Sqlite/SqliteStatement.h"

#include <sqlite3.h>
#include <QUrl>

namespace {
// Other connections on the same file (short-lived lookups) may hold a lock briefly.
constexpr int kBusyTimeoutMs = 5000;
}  // namespace

SqliteDatabase::~SqliteDatabase() {
    close();
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : m_db(other.m_db),
      m_path(std::move(other.m_path)),
      m_lastError(std::move(other.m_lastError)),
      m_failedForRoom(other.m_failedForRoom) {
    // Leaves one owner of the handle; otherwise both destructors would close it.
    other.m_db = nullptr;
}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        close();
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        m_lastError = std::move(other.m_lastError);
        m_failedForRoom = other.m_failedForRoom;
        other.m_db = nullptr;
    }
    return *this;
}

bool SqliteDatabase::open(const QString& path, Mode mode) {
    // The old connection goes first, so a failed open leaves the object closed rather than on the
    // former file.
    close();
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case Mode::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Mode::ReadWriteCreate:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
        case Mode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
        case Mode::AsItIs:
            flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            break;
    }
    const QByteArray name =
        mode == Mode::AsItIs ? QUrl::fromLocalFile(path).toEncoded() + "?immutable=1" : path.toUtf8();
    m_failedForRoom = false;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_lastError = QStringLiteral("open %1: %2").arg(path, QString::fromUtf8(sqlite3_errstr(rc)));
        // The system error lives in the handle, so it is read before the close; db is null when
        // SQLite could not allocate one.
        m_failedForRoom = db && isNoRoomError(sqlite3_system_errno(db));
        sqlite3_close(db);
        return false;
    }
    // Before the first read: another connection may be writing the file right now.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // sqlite3_open_v2 is lazy: read the schema now so a file that is not a
    // database fails here rather than at the first query.
    char* err = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err) != SQLITE_OK) {
        m_lastError = QStringLiteral("open %1: %2").arg(path, QString::fromUtf8(err ? err : "unreadable"));
        m_failedForRoom = isNoRoomError(sqlite3_system_errno(db));
        sqlite3_free(err);
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_path = path;
    m_lastError.clear();
    return true;
}

void SqliteDatabase::close() {
    if (m_db) {
        // The v2 close accepts statements that are still alive: SQLite frees the connection once
        // the last of them is finalised.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteDatabase::noteError(const QString& what) {
    // sqlite3_errmsg describes the latest call on the connection, so this must run before another
    // call replaces the message.
    m_lastError = m_db ? QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))) : what;
}

SqliteStatement SqliteDatabase::prepare(const QString& sql) {
    if (!m_db) {
        m_lastError = QStringLiteral("database not open");
        return {};
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        noteError(QStringLiteral("prepare"));
        sqlite3_finalize(stmt);
        return {};
    }
    // The statement keeps this object's address for its error reports, so the database must stay
    // in place while the statement is stepped.
    return SqliteStatement(stmt, this);
}

bool SqliteDatabase::exec(const QString& sql) {
    if (!m_db) {
        m_lastError = QStringLiteral("database not open");
        return false;
    }
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(err ? err : "exec failed");
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool SqliteDatabase::run(const QString& sql, const QVariantList& values) {
    SqliteStatement stmt = prepare(sql);
    // Stops at the first part that fails; the statement is finalised on return either way.
    return stmt.isValid() && stmt.bindAll(values) && stmt.runToEnd();
}

int SqliteDatabase::changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 SqliteDatabase::lastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
