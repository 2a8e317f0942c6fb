/*
 * Wraps one sqlite3 connection. The constructor opens the file and registers the program's
 * functions and collation, recording any failure in m_error instead of throwing. each prepares,
 * binds, steps and finalizes one statement, and scalar, integrity and tableCounts are built on it.
 * m_error keeps the last failure and is not cleared by later successful calls.
 */
#include "foundation/health/SqliteReader.h"

#include "foundation/db/SqliteFunctions.h"

#include <QFile>
#include <QUrl>
#include <sqlite3.h>

namespace orvane {

SqliteReader::SqliteReader(const QString &file, Mode mode) : m_file(file)
{
    QByteArray name = QFile::encodeName(file);
    // Without SQLITE_OPEN_CREATE, a missing file fails to open instead of being created empty.
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadOnly) {
        // immutable: no locks, no -wal or -shm beside a copy that must stay as it is.
        name = "file:" + QUrl::toPercentEncoding(file, "/") + "?mode=ro&immutable=1";
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    }
    if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_error = file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        // The handle may be set even when the open fails, so it is closed, and m_db is nulled so
        // that isOpen is false.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // A step waits up to 30 seconds on a lock held by another connection before failing as busy.
    sqlite3_busy_timeout(m_db, 30000);
    // The schema's text columns and indexes are declared with the server's collation;
    // the integrity check orders their entries by it.
    if (!registerTsqlFunctions(m_db))
        m_error = file + QStringLiteral(": the database functions could not be registered");
}

SqliteReader::~SqliteReader()
{
    // sqlite3_close accepts null, so a reader that failed to open is destroyed the same way.
    sqlite3_close(m_db);
}

bool SqliteReader::each(const char *sql, const QList<qint64> &params,
                        const std::function<void(sqlite3_stmt *)> &onRow)
{
    if (!m_db)
        return false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        m_error = m_file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_int64(stmt, i + 1, params.at(i));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        onRow(stmt);
    // Any end other than SQLITE_DONE returns false, even after some rows have already reached
    // onRow.
    if (rc != SQLITE_DONE)
        m_error = m_file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

qint64 SqliteReader::scalar(const char *sql)
{
    qint64 value = 0;
    // Only the last row's first column is kept. A failing or empty query yields 0, which looks the
    // same as a real zero.
    each(sql, {}, [&](sqlite3_stmt *s) { value = sqlite3_column_int64(s, 0); });
    return value;
}

QString SqliteReader::integrity()
{
    QStringList rows;
    if (!each("PRAGMA integrity_check", {}, [&](sqlite3_stmt *s) { rows << text(s, 0); }))
        return m_error;
    return rows.join(QStringLiteral("; "));
}

bool SqliteReader::tableCounts(QList<std::pair<QString, qint64>> &counts)
{
    QStringList tables;
    if (!each(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "ORDER BY name",
            {}, [&](sqlite3_stmt *s) { tables << text(s, 0); }))
        return false;
    for (const QString &table : tables) {
        // The name is double-quoted with its inner quotes doubled, so a"b becomes "a""b".
        const QByteArray sql = "SELECT COUNT(*) FROM \"" +
                               QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8() +
                               '"';
        qint64 rows = -1;
        // The first failing count stops the loop, and counts keeps the tables counted so far.
        if (!each(sql.constData(), {}, [&](sqlite3_stmt *s) { rows = sqlite3_column_int64(s, 0); }))
            return false;
        counts.append({table, rows});
    }
    return true;
}

QString SqliteReader::text(sqlite3_stmt *s, int column)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    // A NULL column gives a null QString. The byte count is read after the text so that the length
    // matches its UTF-8 form.
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(s, column)) : QString();
}

} // namespace orvane
