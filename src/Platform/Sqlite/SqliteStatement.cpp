/*
 * Wraps one prepared statement from binding through stepping to reading columns. Values are bound
 * first, step() then moves to a row, and the column readers look at that row until the next step
 * or reset. An empty or moved-from statement has a null handle, which the methods check, so it
 * answers with false, zero, null or Step::Error. Step errors are written to the database that
 * prepared the statement.
 */
#include "Platform/Sqlite/SqliteStatement.h"

#include "Platform/Sqlite/SqliteDatabase.h"

#include <sqlite3.h>

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : m_stmt(other.m_stmt), m_db(other.m_db) {
    other.m_stmt = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalised before its handle is overwritten, or it would
        // leak and keep its connection from being freed.
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        m_db = other.m_db;
        other.m_stmt = nullptr;
    }
    return *this;
}

bool SqliteStatement::bindText(int index, const QString& text) {
    if (!m_stmt) return false;
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone when this returns.
    return sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool SqliteStatement::bindInt(int index, qint64 value) {
    return m_stmt && sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindNull(int index) {
    return m_stmt && sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, const QVariant& value) {
    if (!m_stmt) return false;
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr) return bindNull(index);
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Booleans are stored as the integers 0 and 1.
            return bindInt(index, value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(m_stmt, index, value.toDouble()) == SQLITE_OK;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        }
        default:
            // Types without a case of their own go in as text, for example a QDate as 2024-01-31.
            return bindText(index, value.toString());
    }
}

bool SqliteStatement::bindAll(const QVariantList& values) {
    // SQLite treats an unbound parameter as NULL, so a short list would otherwise run with silent
    // NULLs.
    if (!m_stmt || values.size() != parameterCount()) return false;
    for (int i = 0; i < values.size(); ++i) {
        // List positions start at 0 and parameters at 1: three values go to parameters 1, 2 and 3.
        // A failure leaves the earlier ones bound.
        if (!bind(i + 1, values.at(i))) return false;
    }
    return true;
}

int SqliteStatement::parameterCount() const {
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

SqliteStatement::Step SqliteStatement::step() {
    if (!m_stmt) return Step::Error;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    if (m_db) m_db->noteError(QStringLiteral("step"));
    return Step::Error;
}

bool SqliteStatement::runToEnd() {
    for (;;) {
        switch (step()) {
            case Step::Row:
                // Continues the outer loop, discarding the row.
                continue;
            case Step::Done:
                return true;
            case Step::Error:
                return false;
        }
    }
}

void SqliteStatement::reset() {
    if (!m_stmt) return;
    // Rewinding comes first because SQLite refuses new bindings on a statement in mid-run, and
    // sqlite3_reset alone would keep the old values.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const {
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqliteStatement::columnName(int column) const {
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
}

int SqliteStatement::columnIndex(const QString& name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        // The first match wins: with columns ID and id, both names give 0.
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool SqliteStatement::isNull(int column) const {
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::int64Value(int column) const {
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

int SqliteStatement::intValue(int column) const {
    // SQLite keeps only the lower 32 bits here, so 4294967297 reads as 1; int64Value() returns it
    // whole.
    return m_stmt ? sqlite3_column_int(m_stmt, column) : 0;
}

double SqliteStatement::doubleValue(int column) const {
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0;
}

const char* SqliteStatement::rawText(int column, int* size) const {
    // The type is asked before the text, because reading the text may convert the value and make
    // its type undefined.
    if (!m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL) {
        if (size) *size = 0;
        return nullptr;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The size is asked after the text, so that it counts the bytes of the UTF-8 form just
    // produced.
    if (size) *size = sqlite3_column_bytes(m_stmt, column);
    return text;
}

QString SqliteStatement::textValue(int column) const {
    int size = 0;
    const char* text = rawText(column, &size);
    if (!text) return {};
    if (size == 0) return QString(QLatin1String(""));  // empty, but not null
    return QString::fromUtf8(text, size);
}

QVariant SqliteStatement::value(int column) const {
    if (!m_stmt) return {};
    // Follows the type stored in this row, not the column's declared type, so one column can give
    // different QVariant types from row to row. NULL gives an invalid QVariant.
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, column);
        case SQLITE_TEXT:
            return textValue(column);
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            // Copies the bytes, since SQLite's buffer lasts only until the next step.
            return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
        }
        default:
            return {};
    }
}

QString SqliteStatement::columnOrigin(int column) const {
    if (!m_stmt) return {};
    // These names ignore aliases: SELECT p.title AS t FROM pages p gives pages.title, while
    // count(*) has no origin and gives an empty result.
    const char* table = sqlite3_column_table_name(m_stmt, column);
    const char* name = sqlite3_column_origin_name(m_stmt, column);
    if (!table || !name) return {};
    return QString::fromUtf8(table) + u'.' + QString::fromUtf8(name);
}
