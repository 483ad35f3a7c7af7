#pragma once
// One SQLite connection, closed with its owner. Not thread-safe: keep each
// connection on one serial queue.

#include <QString>
#include <QVariantList>

struct sqlite3;
class SqliteStatement;

class SqliteDatabase {
  public:
    // AsItIs: read only, the file alone as it is on disk; its write-ahead
    // log is not consulted, so no shared-memory file is made beside it.
    enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly, AsItIs };

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;

    // Opens the file; false (and lastError()) when it cannot be opened. A file
    // that is not a database counts as unopenable.
    bool open(const QString& path, Mode mode = Mode::ReadWrite);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Prepares one statement; an invalid statement (and lastError()) on failure.
    SqliteStatement prepare(const QString& sql);
    // Runs statements without results (schema, pragmas). Never for outside text.
    bool exec(const QString& sql);
    // Prepares, binds and steps to the end a statement without results.
    bool run(const QString& sql, const QVariantList& values = {});

    int changes() const;
    qint64 lastInsertRowId() const;
    QString lastError() const { return m_lastError; }
    // The last open failed for want of room on the disk (full, over quota or
    // read-only): a WAL file cannot make its shared memory there.
    bool failedForRoom() const { return m_failedForRoom; }
    sqlite3* handle() const { return m_db; }

  private:
    friend class SqliteStatement;
    void noteError(const QString& what);

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_lastError;
    bool m_failedForRoom = false;
};
