/*
 * Prepares PostgreSQL databases directly over libpq: creating one from scripts, running one script
 * or reading one value, and bulk copying a SQLite file's rows into it. Each public function opens
 * its own connection through connectTo, and the local PgLink struct finishes it on destruction,
 * including during a throw. Failures become OrvaneError with kErrInternal and the server's or
 * SQLite's message. copySqliteToPg copies each shared table with COPY in one transaction, resets
 * key sequences, commits, then vacuums.
 */
#include "foundation/db/PgSetup.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/errors/OrvaneError.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace orvane {

namespace {

// Marked noreturn so callers can end a branch with it; every error raised in this file goes out as
// kErrInternal.
[[noreturn]] void failWith(const QString &text)
{
    throw OrvaneError(kErrInternal, text);
}

// Owns one libpq connection; the destructor finishes it whenever conn is set, so a connection that
// failed in connectTo is still freed as the throw unwinds.
struct PgLink {
    PGconn *conn = nullptr;
    ~PgLink()
    {
        if (conn)
            PQfinish(conn);
    }
    QString error() const { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }

    // Accepts both command and row results, so a script ending in a SELECT still succeeds. The
    // result's message is copied before PQclear frees it.
    void exec(const QString &sql) const
    {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failWith(message.isEmpty() ? error() : message);
    }

    // Needs a row result: a statement that returns none is an error. No rows, no columns or a NULL
    // first cell all give an invalid QVariant.
    QVariant value(const QString &sql) const
    {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            failWith(message);
        }
        QVariant out;
        if (PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
            out = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        return out;
    }

    // Every cell comes back as text; libpq gives an empty string for NULL, so NULL and empty text
    // look the same here.
    QList<QStringList> rows(const QString &sql) const
    {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            failWith(message);
        }
        QList<QStringList> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int j = 0; j < PQnfields(r); ++j)
                row << QString::fromUtf8(PQgetvalue(r, i, j));
            out << row;
        }
        PQclear(r);
        return out;
    }
};

std::unique_ptr<PgLink> connectTo(const PgServer &server, const QString &database)
{
    // Goes through parseConnectionString so the same rules apply as for the program's own links;
    // any kind other than Postgres throws the parser's problem text.
    const ConnectionTarget target = parseConnectionString(pgConnectionString(server, database));
    if (target.kind != ConnectionTarget::Postgres)
        failWith(target.problem);
    const QByteArray host = target.pgHost.toUtf8();
    const QByteArray port = target.pgPort > 0 ? QByteArray::number(target.pgPort) : QByteArray();
    const QByteArray db = target.pgDatabase.toUtf8();
    const QByteArray user = target.pgUser.toUtf8();
    const QByteArray password = target.pgPassword.toUtf8();
    const QByteArray timeout = QByteArray::number(target.connectTimeout);
    QList<const char *> keys;
    QList<const char *> values;
    // Empty values are left out so libpq uses its defaults. Only pointers are stored, so the
    // QByteArrays above must outlive PQconnectdbParams.
    const auto add = [&](const char *key, const QByteArray &value) {
        if (!value.isEmpty()) {
            keys << key;
            values << value.constData();
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", db);
    add("user", user);
    add("password", password);
    add("connect_timeout", timeout);
    add("client_encoding", QByteArrayLiteral("UTF8"));
    keys << nullptr;
    values << nullptr;
    auto link = std::make_unique<PgLink>();
    link->conn = PQconnectdbParams(keys.constData(), values.constData(), 0);
    if (PQstatus(link->conn) != CONNECTION_OK)
        failWith(QStringLiteral("Não foi possível ligar ao servidor PostgreSQL: ") + link->error());
    // Server notices, such as from DROP DATABASE IF EXISTS, are discarded instead of going to
    // libpq's default printer on stderr.
    PQsetNoticeProcessor(
        link->conn, [](void *, const char *) {}, nullptr);
    return link;
}

// Doubles each double quote and wraps the result: a"b becomes "a""b"; quoteLiteral does the same
// with single quotes.
QString quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoteLiteral(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// One value in COPY's text form.
void appendCopyValue(QByteArray &line, sqlite3_stmt *stmt, int column)
{
    // NULL becomes COPY's \N marker; floats keep 17 significant digits, enough for every double to
    // read back to the same value.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        line += "\\N";
        return;
    case SQLITE_INTEGER:
        line += QByteArray::number(sqlite3_column_int64(stmt, column));
        return;
    case SQLITE_FLOAT:
        line += QByteArray::number(sqlite3_column_double(stmt, column), 'g', 17);
        return;
    default:
        break;
    }
    // Text and any other storage class are read as SQLite's text and escaped byte by byte; only
    // the backslash, tab, newline and carriage return that COPY would read as separators are
    // escaped.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        // PostgreSQL text cannot hold a NUL byte, so the copy stops rather than cutting the value
        // short.
        case '\0':
            failWith(QStringLiteral("Um texto com o carácter nulo não pode ser guardado em PostgreSQL."));
        default:
            line += c;
        }
    }
}

} // namespace

QString pgConnectionString(const PgServer &server, const QString &database)
{
    return postgresConnectionString(server.server, database, server.user, server.password);
}

void createPgDatabase(const PgServer &server, const QString &name, const QStringList &scripts, bool replace)
{
    {
        // The admin link lives in this block, so it is finished before the new database is used;
        // WITH (FORCE) ends other sessions so the drop is not refused.
        const auto admin = connectTo(server, QStringLiteral("postgres"));
        const bool exists =
            !admin->rows(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ") + quoteLiteral(name))
                 .isEmpty();
        if (exists && !replace)
            failWith(
                QStringLiteral("A base de dados %1 já existe no servidor; use --force para a substituir.")
                    .arg(name));
        if (exists)
            admin->exec(QStringLiteral("DROP DATABASE ") + quoteIdent(name) +
                        QStringLiteral(" WITH (FORCE)"));
        // UTF-8 whatever the server's default; ICU gives the collation, so the locale does not matter.
        admin->exec(QStringLiteral("CREATE DATABASE ") + quoteIdent(name) +
                    QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    }
    // Any failure from here on, connecting, a script or the commit, drops the database just
    // created; an error from that drop is swallowed so the original one is rethrown.
    try {
        const auto link = connectTo(server, name);
        // All scripts run in one transaction, so a failing one leaves none of them applied.
        link->exec(QStringLiteral("BEGIN"));
        for (const QString &script : scripts)
            link->exec(script);
        link->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            connectTo(server, QStringLiteral("postgres"))
                ->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoteIdent(name) +
                       QStringLiteral(" WITH (FORCE)"));
        } catch (...) {
        }
        throw;
    }
}

void execPg(const PgServer &server, const QString &database, const QString &script)
{
    connectTo(server, database)->exec(script);
}

QVariant valuePg(const PgServer &server, const QString &database, const QString &sql)
{
    return connectTo(server, database)->value(sql);
}

void copySqliteToPg(const QString &sqliteFile, const PgServer &server, const QString &database)
{
    sqlite3 *lite = nullptr;
    // SQLite may hand back a handle even when opening fails, so it is closed before throwing.
    if (sqlite3_open_v2(sqliteFile.toUtf8().constData(), &lite, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(lite));
        sqlite3_close(lite);
        failWith(message + QStringLiteral(" (") + sqliteFile + QLatin1Char(')'));
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> liteOwner(lite, sqlite3_close);
    registerTsqlFunctions(lite);

    const auto link = connectTo(server, database);
    // On a throw the link is finished without COMMIT, so the server rolls every table back.
    link->exec(QStringLiteral("BEGIN"));
    const QList<QStringList> tables = link->rows(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
        "AND table_type = 'BASE TABLE' ORDER BY table_name"));
    for (const QStringList &table : tables) {
        const QString name = table.first();
        // The SQLite file's columns, by lower-case name.
        QSet<QString> liteColumns;
        {
            sqlite3_stmt *info = nullptr;
            const QByteArray sql = QStringLiteral("SELECT lower(name) FROM pragma_table_info(%1)")
                                       .arg(quoteLiteral(name))
                                       .toUtf8();
            // A table the SQLite file lacks, or a failed prepare, leaves the set empty and the
            // table is skipped.
            if (sqlite3_prepare_v2(lite, sql.constData(), -1, &info, nullptr) == SQLITE_OK) {
                while (sqlite3_step(info) == SQLITE_ROW)
                    liteColumns.insert(
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 0))));
            }
            sqlite3_finalize(info);
        }
        if (liteColumns.isEmpty())
            continue;
        QStringList columns;
        for (const QStringList &c : link->rows(
                 QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                "current_schema() AND table_name = %1 ORDER BY ordinal_position")
                     .arg(quoteLiteral(name)))) {
            // Columns keep PostgreSQL's spelling and ordinal order, filtered by a case-blind match
            // against the SQLite names.
            if (liteColumns.contains(c.first().toLower()))
                columns << c.first();
        }
        if (columns.isEmpty())
            continue;
        QStringList quoted;
        for (const QString &c : std::as_const(columns))
            quoted << quoteIdent(c);
        sqlite3_stmt *stmt = nullptr;
        // The SELECT and the COPY list the same columns in the same order, so column i of each
        // SQLite row lands in column i of the line.
        const QByteArray select = (QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) +
                                   QStringLiteral(" FROM ") + quoteIdent(name))
                                      .toUtf8();
        if (sqlite3_prepare_v2(lite, select.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            // The SQLite file names the table in its own case; PostgreSQL gives it in lower case.
            continue;
        }
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmtOwner(stmt, sqlite3_finalize);
        const QByteArray copy = (QStringLiteral("COPY ") + quoteIdent(name) + QStringLiteral(" (") +
                                 quoted.join(QStringLiteral(", ")) + QStringLiteral(") FROM STDIN"))
                                    .toUtf8();
        PGresult *r = PQexec(link->conn, copy.constData());
        if (PQresultStatus(r) != PGRES_COPY_IN) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            failWith(message);
        }
        PQclear(r);
        QByteArray buffer;
        const int n = int(columns.size());
        int rc;
        // Each row becomes one COPY text line: a row 7, NULL, x becomes 7, tab, \N, tab, x and a
        // newline.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                if (i)
                    buffer += '\t';
                appendCopyValue(buffer, stmt, i);
            }
            buffer += '\n';
            // Sends once the buffer passes 1 << 20 = 1,048,576 bytes, bounding memory on large
            // tables; PQputCopyData returns 1 when the data was queued.
            if (buffer.size() > (1 << 20)) {
                if (PQputCopyData(link->conn, buffer.constData(), int(buffer.size())) != 1)
                    failWith(link->error());
                buffer.clear();
            }
        }
        if (rc != SQLITE_DONE)
            failWith(QString::fromUtf8(sqlite3_errmsg(lite)));
        // The last partial buffer goes first; if sending it fails, the || stops before
        // PQputCopyEnd is called.
        if ((!buffer.isEmpty() && PQputCopyData(link->conn, buffer.constData(), int(buffer.size())) != 1) ||
            PQputCopyEnd(link->conn, nullptr) != 1)
            failWith(link->error());
        // The first result is COPY's outcome; every remaining result must be read until null
        // before the connection takes another command.
        r = PQgetResult(link->conn);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        while ((r = PQgetResult(link->conn)))
            PQclear(r);
        if (!ok)
            failWith(message + QStringLiteral(" (") + name + QLatin1Char(')'));
    }
    // Keys copied as they were: the next insert must number on from the largest.
    for (const QStringList &key :
         link->rows(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns WHERE "
                                   "table_schema = current_schema() "
                                   "AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')"))) {
        // With false, the next nextval returns exactly the value set: a largest key of 41 sets 42,
        // so the next insert gets 42; an empty table gives 0 + 1 = 1. The table name is quoteIdent
        // inside quoteLiteral because pg_get_serial_sequence parses it as an identifier.
        link->exec(
            QStringLiteral(
                "SELECT setval(pg_get_serial_sequence(%1, %2), coalesce(max(%3), 0) + 1, false) FROM %4")
                .arg(quoteLiteral(quoteIdent(key.at(0))), quoteLiteral(key.at(1)), quoteIdent(key.at(1)),
                     quoteIdent(key.at(0))));
    }
    // COMMIT comes first: VACUUM cannot run inside a transaction block.
    link->exec(QStringLiteral("COMMIT"));
    // VACUUM as well: the visibility map of freshly copied tables lets the counters read
    // their covering indexes alone.
    link->exec(QStringLiteral("VACUUM (ANALYZE)"));
}

} // namespace orvane
