#pragma once

#include "foundation/db/Connection.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace orvane::test {

// A fresh SQLite file made from raw DDL (not through the translator), in its own folder.
class SqliteFixture {
public:
    explicit SqliteFixture(const QString &ddl);

    QString path() const { return m_path; }
    QString connectionString() const;
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Runs SQL on a file with the C API, outside any Connection.
void execRaw(const QString &path, const QString &sql);

// The rows of a recordset as "a|b|c" lines; null is "NULL", dates "yyyy-MM-dd HH:mm:ss".
QStringList rowsOf(Recordset rs);
QString cellText(const QVariant &v);

// Tiny cut of the application's tables with the columns the tested statements use.
extern const char *const kMiniSchema;
// The same tables on PostgreSQL (after db/postgresql/tsql.sql).
extern const char *const kPgMiniSchema;

// The mini schema with rows (given in SQLite's dialect) on either back end: on PostgreSQL the
// rows are made in a SQLite file first and copied, so both start from the same data.
class MiniDatabase {
public:
    MiniDatabase(Backend backend, const QString &rowsSql = {});
    QString connectionString() const;

private:
    SqliteFixture m_sqlite;
    std::unique_ptr<PgTestDatabase> m_pg;
};

} // namespace orvane::test
