#include "foundation/db/SqliteFileCheck.h"

#include "foundation/db/ConnectionString.h"

#include <sqlite3.h>

namespace orvane {

namespace {

// Tables every schema generation of ours has had in one of its two files.
const char *const kOurTables = "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                               "name IN ('tbAssist', 'tbRDIS_Server', 'orvane_date_columns')";

} // namespace

SqliteFileCheck checkSqliteFile(const QString &path, bool noWriter)
{
    SqliteFileCheck result;
    sqlite3 *db = nullptr;
    // Read-only: SQLite itself cannot change the header or the journal mode through it.
    QString uri = sqliteUri(path).replace(QStringLiteral("?mode=rw"), QStringLiteral("?mode=ro"));
    // immutable=1 lets SQLite skip locking and change detection entirely, so it is added only when
    // the caller states that nobody can be writing.
    if (noWriter)
        uri += QStringLiteral("&immutable=1");
    int rc = sqlite3_open_v2(uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const auto finish = [&](int code) {
        // The low byte is the primary code, so extended variants of SQLITE_NOTADB are caught as
        // well.
        if ((code & 0xff) == SQLITE_NOTADB) {
            result.kind = SqliteFileCheck::NotADatabase;
        } else {
            result.kind = SqliteFileCheck::Unreadable;
            // A null handle means sqlite3_open_v2 could not even allocate one, so there is no
            // message to fetch.
            result.error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        }
    };
    if (rc != SQLITE_OK) {
        finish(sqlite3_extended_errcode(db));
        // A failed open can still hand back a handle, and it must be closed.
        sqlite3_close(db);
        return result;
    }
    // Another workstation may hold the write lock for a moment.
    sqlite3_busy_timeout(db, 30000);
    // Runs a query that returns one integer: SQLITE_OK with *out set, or SQLite's extended error
    // code.
    const auto number = [&](const char *sql, int *out) {
        sqlite3_stmt *stmt = nullptr;
        int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(stmt);
            if (code == SQLITE_ROW) {
                *out = sqlite3_column_int(stmt, 0);
                code = SQLITE_OK;
            }
        }
        if (code != SQLITE_OK)
            code = sqlite3_extended_errcode(db);
        sqlite3_finalize(stmt);
        return code;
    };
    int tables = 0;
    rc = number(kOurTables, &tables);
    // user_version is read only when the table count succeeded, so rc holds the first error.
    if (rc == SQLITE_OK)
        rc = number("PRAGMA user_version", &result.userVersion);
    if (rc != SQLITE_OK)
        finish(rc);
    else if (tables == 0)
        result.kind = SqliteFileCheck::Foreign;
    else
        result.kind =
            result.userVersion >= kSqliteSchemaVersion ? SqliteFileCheck::Ours : SqliteFileCheck::Earlier;
    sqlite3_close(db);
    return result;
}

} // namespace orvane
