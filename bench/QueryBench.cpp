// Times each statement three ways on the same files: through Connection (translation,
// QtSql and our recordset), its translated text through the sqlite3 C API, and the same
// statement written by hand in SQLite's dialect through the C API. With --pg, four more on a
// server holding the same data set: through Connection, the translated text through QPSQL
// alone and through libpq alone, and the statement written by hand for PostgreSQL (libpq).
//
//   orvane-admin generate realistic --folder /tmp/bench
//   orvane-admin generate realistic --provider postgresql --server H --user U --prefix real_
//   orvane-bench --folder /tmp/bench [--runs 21] [--technician tec01] [--day yyyy-MM-dd] [--plans] [--cpu]
//                [--pg "Data Source=H;User ID=U" --pg-prefix real_]

#include "bench/BenchTiming.h"
#include "foundation/db/Connection.h"
#include "foundation/db/ConnectionString.h"
#include "foundation/db/Definitions.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/db/TsqlTranslator.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

using namespace orvane;
using namespace orvane::bench;

namespace {

// One benchmarked statement, written twice: once as the program's T-SQL and once by hand for
// SQLite.
struct Case {
    QString name;
    bool mainDatabase; // Nextrel instead of Licserver
    // Sent unchanged to Connection, and translated once per case for the raw SQLite and PostgreSQL
    // ways.
    QString tsql;
    // Run unchanged through the sqlite3 C API. It is also the text that main rewrites into the
    // PostgreSQL hand-written statement.
    QString sqlite;
};

// The queue filter of the pending and scheduled lists, as the program writes it.
const QString kEndOfToday = QStringLiteral(
    "CONVERT(DATETIME, CAST(YEAR(GETDATE()) as varchar) + '-' + CAST(MONTH(GETDATE()) as varchar) + '-' + "
    "CAST(DAY(GETDATE()) as varchar) + ' 23:59:59',102)");
// The same cutoff in SQLite: today's local date with 23:59:59, compared with date_agendado as
// text. main finds this exact text to swap in kEndOfTodayPg.
const QString kEndOfTodaySqlite = QStringLiteral("strftime('%Y-%m-%d 23:59:59', 'now', 'localtime')");
const QString kEndOfTodayPg = QStringLiteral("(CURRENT_DATE + TIME '23:59:59')");
// This filter is shared by queues 1 to 4 and counters C1 to C4. It selects open requests that are
// neither software nor present.
const QString kOpenNoSoftware = QStringLiteral(
    "closed = 0 AND (software is null OR software = 0) AND (presente is null OR presente = 0)");

// Builds the statements in a fixed order. The technician appears in queue 3, C3 and the
// statistics. `day` bounds the statistics rows and `callDay` bounds the call-log rows.
std::vector<Case> cases(const QString &technician, const QDate &day, const QDate &callDay)
{
    // The T-SQL and SQLite statements both embed this same quoted technician literal.
    const QString tech = SqlValue(technician, SqlTextNotNull);
    // The T-SQL side gets date literals in SqlValue's own form. The SQLite side uses the plain
    // quoted text below, so each dialect compares with a literal it understands.
    const QString from = SqlValue(QDateTime(day, QTime(0, 0)), SqlDate);
    const QString to = SqlValue(QDateTime(day, QTime(23, 59)), SqlDate);
    const QString fromText =
        QLatin1Char('\'') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
    // The statistics window ends at 23:59:00, which matches `to`. The call log below ends at
    // 23:59:59.
    const QString toText =
        QLatin1Char('\'') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:00'");
    // This text is unquoted; the call-log strings add the quotes and the time of day themselves.
    const QString dayText = callDay.toString(QStringLiteral("yyyy-MM-dd"));
    const QString stats = QStringLiteral(
        "SELECT tbAssist_Details.id, tbAssist_Details.data as data_detail, tbAssist_Details.duracao as "
        "duracao_detail, tbAssist_Details.tecnico as tecnico_detail, vwAssist_software.* FROM "
        "tbAssist_Details LEFT "
        "JOIN vwAssist_software ON tbAssist_Details.assist_id = vwAssist_software.assist_id WHERE "
        "tbAssist_Details.tecnico = ");
    const QString list = QStringLiteral("SELECT * FROM vwAssist_software WHERE ");
    const QString count = QStringLiteral("SELECT COUNT(*) as no FROM vwAssist_software WHERE ");
    const QString calls = QStringLiteral(
        "SELECT tbRDIS_Server.*, tbContactos.nome_union, tbContactos.chave FROM tbRDIS_Server LEFT JOIN "
        "tbContactos_Telefones ON Ltrim(Rtrim(tbRDIS_Server.Call_From)) = "
        "Ltrim(Rtrim(tbContactos_Telefones.telefone)) "
        "LEFT JOIN tbContactos ON tbContactos_Telefones.contacto_id = tbContactos.contacto_id    WHERE ");
    // Queue 7 limits rows with TOP 50 in T-SQL and LIMIT 50 in SQLite. All other pairs differ only
    // in the end-of-day or date literals, or not at all.
    return {
        {QStringLiteral("queue 1 Pedidos Pendentes"), false,
         list + QStringLiteral("(date_agendado <= ") + kEndOfToday +
             QStringLiteral(" OR date_agendado is null) AND ") + kOpenNoSoftware +
             QStringLiteral(" ORDER BY data_limite"),
         list + QStringLiteral("(date_agendado <= ") + kEndOfTodaySqlite +
             QStringLiteral(" OR date_agendado is null) AND ") + kOpenNoSoftware +
             QStringLiteral(" ORDER BY data_limite")},
        {QStringLiteral("queue 2 Pedidos Agendados"), false,
         list + QStringLiteral("date_agendado >= ") + kEndOfToday + QStringLiteral(" AND ") +
             kOpenNoSoftware + QStringLiteral(" ORDER BY data_limite"),
         list + QStringLiteral("date_agendado >= ") + kEndOfTodaySqlite + QStringLiteral(" AND ") +
             kOpenNoSoftware + QStringLiteral(" ORDER BY data_limite")},
        {QStringLiteral("queue 3 Os meus pendentes"), false,
         list + kOpenNoSoftware + QStringLiteral(" AND tecnico = ") + tech +
             QStringLiteral(" ORDER BY data_limite"),
         list + kOpenNoSoftware + QStringLiteral(" AND tecnico = ") + tech +
             QStringLiteral(" ORDER BY data_limite")},
        {QStringLiteral("queue 4 Pendentes em Terceiros"), false,
         list + kOpenNoSoftware + QStringLiteral(" AND terceiros <> 0 ORDER BY data_limite"),
         list + kOpenNoSoftware + QStringLiteral(" AND terceiros <> 0 ORDER BY data_limite")},
        {QStringLiteral("queue 5 Pendentes de Software"), false,
         list +
             QStringLiteral(
                 "closed = 0 AND software <> 0 AND (presente is null OR presente = 0) ORDER BY data_limite"),
         list +
             QStringLiteral(
                 "closed = 0 AND software <> 0 AND (presente is null OR presente = 0) ORDER BY data_limite")},
        {QStringLiteral("queue 6 Máquinas Presentes"), false,
         list +
             QStringLiteral(
                 "closed = 0 AND presente <> 0 AND (software is null OR software = 0) ORDER BY data_limite"),
         list +
             QStringLiteral(
                 "closed = 0 AND presente <> 0 AND (software is null OR software = 0) ORDER BY data_limite")},
        {QStringLiteral("queue 7 Assistências Concluídas"), false,
         QStringLiteral("SELECT TOP 50 * FROM vwAssist_software WHERE closed <> 0 ORDER BY data_limite DESC"),
         QStringLiteral(
             "SELECT * FROM vwAssist_software WHERE closed <> 0 ORDER BY data_limite DESC LIMIT 50")},
        {QStringLiteral("counter C1"), false,
         count + QStringLiteral(" date_reported <= ") + kEndOfToday + QStringLiteral(" AND ") +
             kOpenNoSoftware,
         count + QStringLiteral(" date_reported <= ") + kEndOfTodaySqlite + QStringLiteral(" AND ") +
             kOpenNoSoftware},
        {QStringLiteral("counter C2"), false,
         count + QStringLiteral("date_reported > ") + kEndOfToday + QStringLiteral(" AND ") + kOpenNoSoftware,
         count + QStringLiteral("date_reported > ") + kEndOfTodaySqlite + QStringLiteral(" AND ") +
             kOpenNoSoftware},
        {QStringLiteral("counter C3"), false,
         count + kOpenNoSoftware + QStringLiteral(" AND tecnico = ") + tech,
         count + kOpenNoSoftware + QStringLiteral(" AND tecnico = ") + tech},
        {QStringLiteral("counter C4"), false,
         count + kOpenNoSoftware + QStringLiteral(" AND terceiros <> 0 "),
         count + kOpenNoSoftware + QStringLiteral(" AND terceiros <> 0 ")},
        {QStringLiteral("counter C5"), false,
         count + QStringLiteral("closed = 0 AND software <> 0 AND (presente is null OR presente = 0)"),
         count + QStringLiteral("closed = 0 AND software <> 0 AND (presente is null OR presente = 0)")},
        {QStringLiteral("counter C6"), false,
         count + QStringLiteral("closed = 0 AND (software is null OR software = 0) AND presente <> 0 "),
         count + QStringLiteral("closed = 0 AND (software is null OR software = 0) AND presente <> 0 ")},
        {QStringLiteral("statistics, one technician"), false,
         stats + tech + QStringLiteral(" AND tbAssist_Details.data >= ") + from +
             QStringLiteral(" AND tbAssist_Details.data <= ") + to,
         stats + tech + QStringLiteral(" AND tbAssist_Details.data >= ") + fromText +
             QStringLiteral(" AND tbAssist_Details.data <= ") + toText},
        {QStringLiteral("call log, one day"), true,
         calls + QStringLiteral("data >= CONVERT(DATETIME, '") + dayText +
             QStringLiteral(" 0:00:00', 102) AND data <= CONVERT(DATETIME, '") + dayText +
             QStringLiteral(" 23:59:59', 102) ORDER BY rdis_id"),
         calls + QStringLiteral("data >= '") + dayText + QStringLiteral(" 00:00:00' AND data <= '") +
             dayText + QStringLiteral(" 23:59:59' ORDER BY rdis_id")},
    };
}

// A read-only sqlite3 handle that runs text directly through the C API, skipping Connection. It
// gives the baselines for the translated and hand-written columns.
class RawDatabase {
public:
    explicit RawDatabase(const QString &file)
    {
        // The file is opened read-only, so none of the timed statements can change the data set
        // between runs.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            throw OrvaneError(kErrInternal, QStringLiteral("cannot open ") + file);
        registerTsqlFunctions(m_db); // the translated text calls them
    }
    ~RawDatabase() { sqlite3_close(m_db); }

    // Runs the statement and keeps every value, as a recordset would.
    int run(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        // A length of -1 makes SQLite read up to the terminating NUL of the UTF-8 buffer.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw OrvaneError(kErrInternal,
                              QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(": ") + sql);
        std::vector<QVariantList> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // The column count is read again on every row, so each row's width comes from the
            // prepared statement itself.
            const int columns = sqlite3_column_count(stmt);
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) {
                // Each value is converted according to its own storage type, so one column can
                // yield different QVariant types from row to row.
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    row << QVariant(qint64(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    // Text and blob values both end up here and are decoded as UTF-8, using the
                    // byte length SQLite reports.
                    row << QVariant(
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
                }
            }
            // Rows stay in memory until the method returns, so the cost of holding the whole
            // result is part of the timing.
            rows.push_back(std::move(row));
        }
        // The statement is finalized before rc is checked, so it is released on the error path as
        // well.
        sqlite3_finalize(stmt);
        // Any result other than SQLITE_DONE means a step failed partway through. Rows fetched
        // before the failure are discarded.
        if (rc != SQLITE_DONE)
            throw OrvaneError(kErrInternal, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return int(rows.size());
    }

    // SQLite's plan of the statement, one step a line.
    QString plan(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        // Prefixing the statement turns it into a plan query. Each plan row describes one step of
        // SQLite's chosen strategy.
        const QByteArray explain = "EXPLAIN QUERY PLAN " + sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, explain.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw OrvaneError(kErrInternal,
                              QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(": ") + sql);
        QString text;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            text += QStringLiteral("    ") +
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))) +
                    QLatin1Char('\n');
        sqlite3_finalize(stmt);
        return text;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The same server database through libpq alone and through QPSQL alone; every value is
// read, as text the way a recordset gets it.
class PgRaw {
public:
    // Two separate sessions are opened on one database, one through libpq and one through the
    // QPSQL driver. Either failure throws.
    explicit PgRaw(const QString &connectionString)
    {
        const ConnectionTarget t = parseConnectionString(connectionString);
        // These byte arrays hold the UTF-8 text, so the raw pointers in `values` stay valid until
        // PQconnectdbParams returns.
        const QByteArray host = t.pgHost.toUtf8(),
                         port = t.pgPort ? QByteArray::number(t.pgPort) : QByteArray(),
                         db = t.pgDatabase.toUtf8(), user = t.pgUser.toUtf8(), pw = t.pgPassword.toUtf8();
        // Keys and values are parallel arrays ending in nullptr. The UTF8 client encoding matches
        // the fromUtf8 decoding in runLibpq.
        const char *keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
        // An empty port, user or password is passed as a null pointer rather than an empty string,
        // which leaves that setting unset.
        const char *values[] = {host.constData(),
                                port.isEmpty() ? nullptr : port.constData(),
                                db.constData(),
                                user.isEmpty() ? nullptr : user.constData(),
                                pw.isEmpty() ? nullptr : pw.constData(),
                                "UTF8",
                                nullptr};
        // An expand_dbname of 0 makes libpq take dbname literally instead of parsing it as a
        // connection string.
        m_conn = PQconnectdbParams(keys, values, 0);
        // PQconnectdbParams returns a connection object even when it fails. The outcome is known
        // only from its status.
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw OrvaneError(kErrInternal, QString::fromUtf8(PQerrorMessage(m_conn)));

        // The connection name contains the database name, so the Licserver and Nextrel instances
        // register under different QtSql names.
        m_name = QStringLiteral("bench-qpsql-") + t.pgDatabase;
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        qdb.setHostName(t.pgHost);
        if (t.pgPort)
            qdb.setPort(t.pgPort);
        qdb.setDatabaseName(t.pgDatabase);
        qdb.setUserName(t.pgUser);
        qdb.setPassword(t.pgPassword);
        if (!qdb.open())
            throw OrvaneError(kErrInternal, qdb.lastError().text());
    }
    ~PgRaw()
    {
        PQfinish(m_conn);
        // The database handle here is a temporary and is destroyed before removeDatabase runs, so
        // no QSqlDatabase copy remains alive to block the removal.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    int runLibpq(const QString &sql)
    {
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        // Only a result carrying rows passes. Any other status, including an error, frees the
        // result and throws with the statement attached.
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            throw OrvaneError(kErrInternal, message + QStringLiteral(": ") + sql);
        }
        const int rows = PQntuples(r), columns = PQnfields(r);
        std::vector<QVariantList> kept;
        kept.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            QVariantList row;
            row.reserve(columns);
            // Every field is copied out as a QString, or as a null QVariant, so libpq's cost is
            // the full read that a recordset would do.
            for (int j = 0; j < columns; ++j)
                row << (PQgetisnull(r, i, j)
                            ? QVariant()
                            : QVariant(QString::fromUtf8(PQgetvalue(r, i, j), PQgetlength(r, i, j))));
            kept.push_back(std::move(row));
        }
        PQclear(r);
        // The row count comes from PQntuples; `kept` exists only so that copying the values is
        // timed too.
        return rows;
    }

    int runQpsql(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // Forward-only mode lets the driver skip caching rows for backward navigation, which gives
        // a fairer comparison with libpq.
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw OrvaneError(kErrInternal, q.lastError().text() + QStringLiteral(": ") + sql);
        std::vector<QVariantList> kept;
        int rows = 0;
        for (; q.next(); ++rows) {
            QVariantList row;
            // The column count comes from the current record on every row.
            const int columns = q.record().count();
            for (int j = 0; j < columns; ++j)
                row << q.value(j);
            kept.push_back(std::move(row));
        }
        return rows;
    }

private:
    PGconn *m_conn = nullptr;
    QString m_name;
};

// Reads every column of every row through the Recordset, so Connection's cost of producing each
// value is included in its time.
int readAll(Connection &connection, const QString &sql)
{
    Recordset rs = connection.execute(sql);
    const int columns = int(rs.columns().size());
    int rows = 0;
    for (; !rs.eof(); rs.moveNext(), ++rows) {
        for (int i = 0; i < columns; ++i)
            rs.value(i);
    }
    rs.close();
    return rows;
}

// Median milliseconds of each way of running a statement, interleaved after one warm-up
// round; `rows` gets the rows of each way's last run. `cpu`: this thread's processor time.
QList<double> medians(int runs, bool cpu, const QList<std::function<int()>> &ways, QList<int> &rows)
{
    // Each slot matches the same index in `ways`. Every timed run overwrites it, so after the loop
    // it holds the count from the last run.
    rows = QList<int>(ways.size());
    QList<std::function<void()>> bodies;
    // The lambdas capture `ways` and `rows` by reference. This is safe because they are only
    // called inside timeInterleaved, before this function returns.
    for (qsizetype i = 0; i < ways.size(); ++i)
        bodies << [&ways, &rows, i] { rows[i] = ways[i](); };
    QList<double> out;
    // A single warm-up round runs every way once before timing begins. Medians come back in the
    // same order as `ways`.
    for (const Samples &samples :
         timeInterleaved(runs, bodies, cpu ? BenchClock::Thread : BenchClock::Wall, 1))
        out << samples.median();
    return out;
}

// The day before the latest row of a dated table: a whole day of data.
QDate busyDay(const QString &file, const char *sql)
{
    // If anything fails, no row is returned or the value is not a date, the result falls back to
    // yesterday.
    sqlite3 *db = nullptr;
    QDate day;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        registerTsqlFunctions(db);
        sqlite3_stmt *stmt = nullptr;
        // `left(10)` keeps the yyyy-MM-dd part of a stamp that also contains a time. A NULL
        // maximum from an empty table gives an invalid date, which triggers the fallback.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            day =
                QDate::fromString(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).left(10),
                    QStringLiteral("yyyy-MM-dd"))
                    .addDays(-1);
        sqlite3_finalize(stmt);
    }
    // The handle is closed even when opening failed, since sqlite3_open_v2 may still return a
    // handle that has to be released.
    sqlite3_close(db);
    return day.isValid() ? day : QDate::currentDate().addDays(-1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the queue, counter, statistics and call-log statements."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("Folder of Licserver.db and Nextrel.db."),
                                          QStringLiteral("dir"), EmbeddedDatabaseFolder());
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs per statement."),
                                        QStringLiteral("n"), QStringLiteral("21"));
    const QCommandLineOption techOption(QStringLiteral("technician"),
                                        QStringLiteral("Technician of queue 3, C3 and the statistics."),
                                        QStringLiteral("name"), QStringLiteral("tec01"));
    const QCommandLineOption dayOption(QStringLiteral("day"),
                                       QStringLiteral("Day of the statistics and the call log (yyyy-MM-dd)."),
                                       QStringLiteral("date"));
    const QCommandLineOption plansOption(
        QStringLiteral("plans"),
        QStringLiteral("Print SQLite's plan of each translated statement instead of timing."));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only the statements whose name holds this text."),
                                        QStringLiteral("text"));
    const QCommandLineOption cpuOption(
        QStringLiteral("cpu"),
        QStringLiteral("Time with this thread's processor clock instead of the wall clock."));
    const QCommandLineOption pgOption(
        QStringLiteral("pg"),
        QStringLiteral(
            "Also time each statement on a PostgreSQL server holding the same data set "
            "(\"Data Source=<host[,port]>;User ID=<user>\", databases <prefix>Licserver, <prefix>Nextrel)."),
        QStringLiteral("connection"));
    const QCommandLineOption pgPrefixOption(QStringLiteral("pg-prefix"),
                                            QStringLiteral("Prefix of the server's database names."),
                                            QStringLiteral("prefix"));
    parser.addOptions({folderOption, runsOption, techOption, dayOption, plansOption, onlyOption, cpuOption,
                       pgOption, pgPrefixOption});
    parser.process(app);

    const QString folder = parser.value(folderOption);
    const QString licFile = folder + QStringLiteral("/Licserver.db");
    const QString mainFile = folder + QStringLiteral("/Nextrel.db");
    // A value of zero, a negative value or a non-number for --runs is raised to 1, so every
    // statement is timed at least once.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    QTextStream out(stdout);
    try {
        const QDate statsDay = parser.isSet(dayOption)
                                   ? QDate::fromString(parser.value(dayOption), QStringLiteral("yyyy-MM-dd"))
                                   : busyDay(licFile, "SELECT max(data) FROM tbAssist_Details");
        // With --day set, both lists use that day. Otherwise each list uses the day before the
        // last row in its own table.
        const QDate callDay =
            parser.isSet(dayOption) ? statsDay : busyDay(mainFile, "SELECT max(data) FROM tbRDIS_Server");

        // Both Connections and both raw handles are opened once and reused by every case. Each
        // case chooses its pair through mainDatabase.
        Connection lic;
        lic.open(QStringLiteral("Provider=SQLite;Data Source=") + licFile);
        Connection main;
        main.open(QStringLiteral("Provider=SQLite;Data Source=") + mainFile);
        RawDatabase rawLic(licFile);
        RawDatabase rawMain(mainFile);
        // The same statements on the server, through the same Connection.
        const bool onServer = parser.isSet(pgOption);
        // Without --pg these stay unopened and the unique_ptrs stay empty. They are only
        // dereferenced inside the onServer branch below.
        Connection pgLic;
        Connection pgMain;
        std::unique_ptr<PgRaw> pgRawLic;
        std::unique_ptr<PgRaw> pgRawMain;
        if (onServer) {
            const ConnectionPairs pairs =
                parseConnectionPairs(parser.value(pgOption)).value_or(ConnectionPairs{});
            // Builds one connection string per database, named as the --pg-prefix value followed
            // by Licserver or Nextrel. A Password pair is used if present.
            const auto cs = [&](const QString &name) {
                return postgresConnectionString(connectionValue(pairs, QStringLiteral("Data Source")),
                                                parser.value(pgPrefixOption) + name,
                                                connectionValue(pairs, QStringLiteral("User ID")),
                                                connectionValue(pairs, QStringLiteral("Password")));
            };
            pgLic.open(cs(QStringLiteral("Licserver")));
            pgMain.open(cs(QStringLiteral("Nextrel")));
            pgRawLic = std::make_unique<PgRaw>(cs(QStringLiteral("Licserver")));
            pgRawMain = std::make_unique<PgRaw>(cs(QStringLiteral("Nextrel")));
        }

        out << "Data set: " << folder << "; median of " << runs
            << (parser.isSet(cpuOption) ? " runs (processor time)" : " runs") << "; statistics day "
            << statsDay.toString(Qt::ISODate) << ", call-log day " << callDay.toString(Qt::ISODate)
            << "; technician " << parser.value(techOption) << "\n\n";
        if (!parser.isSet(plansOption)) {
            // A negative field width left-aligns the statement name. The server heading is added
            // only when --pg is set.
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8\n")
                       .arg(QStringLiteral("statement"), -32)
                       .arg(QStringLiteral("rows"), 7)
                       .arg(QStringLiteral("Connection"), 11)
                       .arg(QStringLiteral("translated"), 11)
                       .arg(QStringLiteral("by hand"), 9)
                       .arg(QStringLiteral("conn/hand"), 10)
                       .arg(QStringLiteral("tr/hand"), 8)
                       .arg(onServer
                                ? QStringLiteral("  | server: Connection    QPSQL    libpq  by hand tr/hand")
                                : QString());
            // A second heading line sits below the columns; the empty 40-column field pushes the
            // unit labels under them.
            out << QStringLiteral("%1 %2 %3 %4\n")
                       .arg(QString(), 40)
                       .arg(QStringLiteral("ms"), 11)
                       .arg(QStringLiteral("C API ms"), 11)
                       .arg(QStringLiteral("C API ms"), 9);
        }
        for (const Case &c : cases(parser.value(techOption), statsDay, callDay)) {
            // This is a substring match on the case name and is case-sensitive.
            if (!c.name.contains(parser.value(onlyOption)))
                continue;
            Connection &connection = c.mainDatabase ? main : lic;
            RawDatabase &raw = c.mainDatabase ? rawMain : rawLic;
            // Translation happens once, outside the timing. The translated column therefore
            // excludes translation cost, while the Connection column includes whatever Connection
            // does with c.tsql.
            const QString translated =
                TsqlTranslator::translateUncached(c.tsql, QDateTime::currentDateTime());
            // With --plans, SQLite's plan for the translated statement is printed in place of its
            // timing.
            if (parser.isSet(plansOption)) {
                out << c.name << '\n' << raw.plan(translated);
                continue;
            }
            const bool cpu = parser.isSet(cpuOption);
            QList<int> localRows;
            // The three ways are interleaved. Their order here sets the indices used in `local`
            // and `localRows`: 0 is Connection, 1 is translated and 2 is hand-written.
            const QList<double> local =
                medians(runs, cpu,
                        {[&] { return readAll(connection, c.tsql); }, [&] { return raw.run(translated); },
                         [&] { return raw.run(c.sqlite); }},
                        localRows);
            const double viaConnection = local[0], viaTranslation = local[1], byHand = local[2];
            const int rows = localRows[0], translatedRows = localRows[1], handRows = localRows[2];
            QString server;
            if (onServer) {
                Connection &pg = c.mainDatabase ? pgMain : pgLic;
                PgRaw &pgRaw = c.mainDatabase ? *pgRawMain : *pgRawLic;
                const QString pgTranslated = TsqlTranslator::translateUncached(
                    c.tsql, QDateTime::currentDateTime(), {}, Dialect::postgres());
                // By hand with the server's meaning too: nulls sort lowest.
                QString pgHand = QString(c.sqlite).replace(kEndOfTodaySqlite, kEndOfTodayPg);
                // Queue 7's "ORDER BY data_limite DESC LIMIT 50" becomes "... DESC NULLS LAST
                // LIMIT 50". The anchored pattern below does not match that text, since it does
                // not end at data_limite.
                pgHand.replace(QStringLiteral("ORDER BY data_limite DESC"),
                               QStringLiteral("ORDER BY data_limite DESC NULLS LAST"));
                // The `$` anchor matches only text that ends the statement. So queues 1 to 6 gain
                // NULLS FIRST, while the counters and the call log's "ORDER BY rdis_id" are
                // unchanged.
                pgHand.replace(QRegularExpression(QStringLiteral("ORDER BY data_limite$")),
                               QStringLiteral("ORDER BY data_limite NULLS FIRST"));
                QList<int> pgRows;
                // The four server ways are interleaved. Index 0 is Connection, 1 is QPSQL with the
                // translated text, 2 is libpq with the translated text and 3 is libpq with the
                // hand-written text.
                const QList<double> serverMs = medians(
                    runs, cpu,
                    {[&] { return readAll(pg, c.tsql); }, [&] { return pgRaw.runQpsql(pgTranslated); },
                     [&] { return pgRaw.runLibpq(pgTranslated); }, [&] { return pgRaw.runLibpq(pgHand); }},
                    pgRows);
                const double onPg = serverMs[0], qpsql = serverMs[1], libpq = serverMs[2],
                             handPg = serverMs[3];
                const int viaRows = pgRows[0], qpsqlRows = pgRows[1], libpqRows = pgRows[2],
                          handPgRows = pgRows[3];
                // The tr/hand column on the server compares libpq running the translated text
                // against libpq running the hand-written text, so only the statement text differs.
                server = QStringLiteral("  | %1 %2 %3 %4 %5  (%6 rows)%7")
                             .arg(onPg, 18, 'f', 2)
                             .arg(qpsql, 8, 'f', 2)
                             .arg(libpq, 8, 'f', 2)
                             .arg(handPg, 8, 'f', 2)
                             .arg(libpq / handPg, 7, 'f', 2)
                             .arg(viaRows)
                             .arg(viaRows == handPgRows && viaRows == libpqRows && viaRows == qpsqlRows
                                      ? QString()
                                      : QStringLiteral("  SERVER ROWS DIFFER (%1/%2/%3)")
                                            .arg(qpsqlRows)
                                            .arg(libpqRows)
                                            .arg(handPgRows));
            }
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8%9\n")
                       .arg(c.name, -32)
                       .arg(rows, 7)
                       .arg(viaConnection, 11, 'f', 2)
                       .arg(viaTranslation, 11, 'f', 2)
                       .arg(byHand, 9, 'f', 2)
                       .arg(viaConnection / byHand, 10, 'f', 2)
                       .arg(viaTranslation / byHand, 8, 'f', 2)
                       .arg(rows == handRows && rows == translatedRows
                                ? QString()
                                : QStringLiteral("  ROWS DIFFER (%1/%2)").arg(translatedRows).arg(handRows))
                       .arg(server);
            // The stream is flushed after each case, so every line appears as soon as it is
            // measured.
            out.flush();
        }
    } catch (const OrvaneError &e) {
        // Any OrvaneError, whether from opening, preparing, running or connecting to the server,
        // ends the run with exit status 1. Cases already printed remain on standard output.
        QTextStream(stderr) << "orvane-bench: " << e.description() << Qt::endl;
        return 1;
    }
    return 0;
}
