/*
 * Keeps one transaction open on the given database, with m_active telling whether there is one to
 * end. When BEGIN fails it stays false, and commit(), rollback() and the destructor then send
 * nothing.
 */
#include "Platform/Sqlite/SqliteTransaction.h"

#include "Platform/Sqlite/SqliteDatabase.h"

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : m_db(db) {
    m_active = m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteTransaction::~SqliteTransaction() {
    rollback();
}

bool SqliteTransaction::commit() {
    if (!m_active) return false;
    if (!m_db.exec(QStringLiteral("COMMIT"))) return false;  // still active: the destructor rolls back
    m_active = false;
    return true;
}

void SqliteTransaction::rollback() {
    if (!m_active) return;
    m_db.exec(QStringLiteral("ROLLBACK"));
    m_active = false;
}
