/*
 * Ties a transaction to a scope; the object holds a plain reference, so the database must outlive
 * it, and isActive() tells whether BEGIN succeeded.
 */
#pragma once
// BEGIN on construction; ROLLBACK on destruction unless commit() succeeded.

#include <QString>

class SqliteDatabase;

class SqliteTransaction {
  public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

  private:
    SqliteDatabase& m_db;
    bool m_active = false;
};
