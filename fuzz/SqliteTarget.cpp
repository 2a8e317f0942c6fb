/*
 * Builds one scratch SQLite database for the fuzz targets. It writes the schema with the raw
 * sqlite3 API, closes that handle, and reopens the file through Connection. A function-local
 * static makes this happen once per process, and every later call returns the same connection.
 */
#include "fuzz/SqliteTarget.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/SqliteFileCheck.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <sqlite3.h>

namespace orvane::fuzz {

Connection &sqliteConnection()
{
    static Connection *cn = [] {
        const QString path = scratchFolder() + QStringLiteral("/fuzz.db");
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        // Marked as one of ours, or the connection refuses it as another program's file.
        const QByteArray schema =
            "PRAGMA user_version = " + QByteArray::number(kSqliteSchemaVersion) +
            "; CREATE TABLE orvane_date_columns (name TEXT PRIMARY KEY); CREATE TABLE t (v TEXT)";
        // One call runs all three statements in the string in order.
        const int rc = sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr);
        // The raw handle is closed before Connection opens the same file.
        sqlite3_close(db);
        require(rc == SQLITE_OK, "the scratch database is made");
        // Never deleted; it lives until the process exits.
        auto *c = new Connection;
        c->open(sqliteConnectionString(path));
        return c;
    }();
    return *cn;
}

} // namespace orvane::fuzz
