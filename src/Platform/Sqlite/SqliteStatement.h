#pragma once
// A prepared statement: bind values by position (1-based), step through rows,
// read columns (0-based). Finalised with its owner.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3_stmt;
class SqliteDatabase;

class SqliteStatement {
  public:
    enum class Step { Row, Done, Error };

    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;

    bool isValid() const { return m_stmt != nullptr; }

    // Null/invalid binds NULL; integers, booleans and doubles bind as numbers;
    // byte arrays as blobs; everything else as its text.
    bool bind(int index, const QVariant& value);
    bool bindText(int index, const QString& text);
    bool bindInt(int index, qint64 value);
    bool bindNull(int index);
    // Binds values to positions 1..n; false when the count does not match.
    bool bindAll(const QVariantList& values);
    int parameterCount() const;

    Step step();
    // Steps to the end; true when no step failed.
    bool runToEnd();
    // Rewinds to run again; bindings are cleared too.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // Index of a result column by name, -1 when absent.
    int columnIndex(const QString& name) const;
    // "table.column" a result column reads unchanged, or "" for an expression.
    QString columnOrigin(int column) const;
    bool isNull(int column) const;
    qint64 int64Value(int column) const;
    int intValue(int column) const;
    double doubleValue(int column) const;
    // Null for a NULL column, so callers can tell unset from empty.
    QString textValue(int column) const;
    // The raw UTF-8 bytes without a copy; valid until the next step.
    const char* rawText(int column, int* size) const;
    QVariant value(int column) const;

  private:
    friend class SqliteDatabase;
    SqliteStatement(sqlite3_stmt* stmt, SqliteDatabase* db) : m_stmt(stmt), m_db(db) {}

    sqlite3_stmt* m_stmt = nullptr;
    SqliteDatabase* m_db = nullptr;
};
