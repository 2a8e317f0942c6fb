/*
 * Builds the fixture databases for tests: two SQLite files made from the generated schemas plus
 * optional fixture SQL. When the run's back end is PostgreSQL, it also makes two server databases
 * from the PostgreSQL schemas and fills them with the rows of those files. TestDatabase sends
 * connection strings, statements and reads to the server databases when they exist, and to the
 * files otherwise. PgTestServer reads the server from ORVANE_TEST_PG; PgTestDatabase ties one
 * uniquely named database, and an optional template snapshot, to its own lifetime. Setup failures
 * go through fail(), which logs and throws.
 */
#include "tests/support/TestDatabase.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/Definitions.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/errors/OrvaneError.h"
#include "tests/support/TestEnv.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>
#include <stdexcept>

namespace orvane::test {

namespace {

// A throw can abort a fixture from constructors and nested helpers, where QFAIL, which only
// returns from the calling function, could not.
[[noreturn]] void fail(const QString &what)
{
    qCritical("TestDatabase: %s", qPrintable(what));
    throw std::runtime_error(what.toStdString());
}

QString readSchema(const QString &name)
{
    QFile file(TestDatabase::schemaFile(name));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1 (is ORVANE_BINARY_DIR set?)").arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

void removeDatabase(const QString &file)
{
    // The empty suffix removes the database itself; the others are SQLite's side files, removed so
    // the new file inherits none of them.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void build(const QString &file, const QString &schema, const QString &extra)
{
    removeDatabase(file);
    TestDatabase::exec(file, schema);
    // Fixture SQL runs only after the whole schema script has succeeded.
    if (!extra.isEmpty())
        TestDatabase::exec(file, extra);
}

} // namespace

TestDatabase::TestDatabase(TestEnv &env, const QString &licSql, const QString &mainSql)
{
    Q_UNUSED(env); // its variables are what EmbeddedDatabaseFolder() reads
    m_folder = EmbeddedDatabaseFolder();
    // The files are built for either back end, because the server databases below take their rows
    // from them.
    create(m_folder, licSql, mainSql);
    if (testBackend() != Backend::Postgres)
        return;
    // A PostgreSQL run without ORVANE_TEST_PG throws here instead of falling back to SQLite.
    if (!PgTestServer::fromEnvironment())
        fail(QStringLiteral("ORVANE_TEST_BACKEND=postgresql without a server (ORVANE_TEST_PG)"));
    // tsql.sql comes before each database's own schema, and both databases get the same text.
    const QString types = PgTestServer::schema(QStringLiteral("tsql.sql"));
    m_pgLic = std::make_unique<PgTestDatabase>(
        QStringLiteral("lic"), QStringList{types, PgTestServer::schema(QStringLiteral("licserver.sql"))},
        licFile());
    m_pgMain = std::make_unique<PgTestDatabase>(
        QStringLiteral("main"), QStringList{types, PgTestServer::schema(QStringLiteral("nextrel.sql"))},
        mainFile());
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::licString() const
{
    // m_pgLic is set only on the server back end, so its presence decides where the string points.
    return m_pgLic ? m_pgLic->connectionString() : licString(m_folder);
}

QString TestDatabase::mainString() const
{
    return m_pgMain ? m_pgMain->connectionString() : mainString(m_folder);
}

void TestDatabase::execLic(const QString &sql) const
{
    if (m_pgLic)
        m_pgLic->exec(sql);
    else
        exec(licFile(), sql);
}

void TestDatabase::execMain(const QString &sql) const
{
    if (m_pgMain)
        m_pgMain->exec(sql);
    else
        exec(mainFile(), sql);
}

QVariant TestDatabase::rawLic(const QString &sqliteSql, const QString &pgSql) const
{
    // With an empty pgSql the SQLite text goes to the server unchanged.
    if (m_pgLic)
        return m_pgLic->value(pgSql.isEmpty() ? sqliteSql : pgSql);
    return sqliteValue(licFile(), sqliteSql);
}

void TestDatabase::goOffline() const
{
    // The constructor creates both server databases or throws, so checking m_pgLic alone also
    // covers m_pgMain.
    if (m_pgLic) {
        m_pgLic->acceptConnections(false);
        m_pgMain->acceptConnections(false);
        return;
    }
    removeDatabase(licFile());
    removeDatabase(mainFile());
}

void TestDatabase::comeBack() const
{
    if (m_pgLic) {
        m_pgLic->acceptConnections(true);
        m_pgMain->acceptConnections(true);
        return;
    }
    // Only the schemas are rebuilt, so the constructor's fixture SQL is not there again.
    create(m_folder);
}

QVariant sqliteValue(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QVariant value;
    // The file is opened read-only, so the check cannot create or change it; a missing file gives
    // a null value.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            // Integers come back as qint64, reals as double, and text or blobs as UTF-8 text.
            switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                value = qint64(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(stmt, 0);
                break;
            default:
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            }
        } else if (!stmt) {
            qWarning("sqliteValue: %s", sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
    }
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed on both
    // paths.
    sqlite3_close(db);
    return value;
}

void TestDatabase::create(const QString &folder, const QString &licSql, const QString &mainSql)
{
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create %1").arg(folder));
    // Each file is built from its own schema and then gets its own fixture SQL.
    build(licFile(folder), readSchema(QStringLiteral("licserver.sql")), licSql);
    build(mainFile(folder), readSchema(QStringLiteral("nextrel.sql")), mainSql);
}

QString TestDatabase::licFile(const QString &folder)
{
    return folder + QStringLiteral("/Licserver.db");
}

QString TestDatabase::mainFile(const QString &folder)
{
    return folder + QStringLiteral("/Nextrel.db");
}

QString TestDatabase::licString(const QString &folder)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + licFile(folder);
}

QString TestDatabase::mainString(const QString &folder)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + mainFile(folder);
}

QString TestDatabase::schemaFile(const QString &name)
{
    return TestEnv::binaryPath(QStringLiteral("share/orvane/db/sqlite/") + name);
}

void TestDatabase::exec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // READWRITE with CREATE makes the file when it is absent, so the schema script runs on a new,
    // empty database.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is read before the handle is closed.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        fail(QStringLiteral("cannot open %1: %2").arg(file, message));
    }
    // Functions added to a SQLite connection exist only on that connection, so they are registered
    // before each script.
    registerTsqlFunctions(db);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The error text is copied before it is freed and the handle is closed; fail() throws only
    // after this cleanup.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("%1: %2").arg(file, message));
}

QString backendName(Backend b)
{
    return b == Backend::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

Backend testBackend()
{
    // Only the exact value postgresql selects the server; an unset variable or any other value,
    // including other letter case, gives SQLite.
    return qgetenv("ORVANE_TEST_BACKEND") == "postgresql" ? Backend::Postgres : Backend::Sqlite;
}

bool testBackendReady()
{
    return testBackend() != Backend::Postgres || PgTestServer::requireOrSkip();
}

std::optional<PgServer> PgTestServer::fromEnvironment()
{
    const QString cs = QString::fromLocal8Bit(qgetenv("ORVANE_TEST_PG"));
    // A blank or whitespace-only value means there is no server, which is not an error.
    if (cs.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<ConnectionPairs> pairs = parseConnectionPairs(cs);
    // A value that is set but does not parse throws instead of counting as absent.
    if (!pairs)
        fail(QStringLiteral("ORVANE_TEST_PG is not a connection string: ") + cs);
    return PgServer{connectionValue(*pairs, QStringLiteral("Data Source")),
                    connectionValue(*pairs, QStringLiteral("User ID")),
                    connectionValue(*pairs, QStringLiteral("Password"))};
}

bool PgTestServer::underCi()
{
    return qgetenv("CI") == "true";
}

bool PgTestServer::requireOrSkip()
{
    if (fromEnvironment())
        return true;
    if (underCi()) {
        QTest::qFail("no PostgreSQL server (ORVANE_TEST_PG) under CI: scripts/test.sh starts one", __FILE__,
                     __LINE__);
        return false;
    }
    // QTest::qFail and qSkip only record the outcome, so the caller must return from its slot when
    // this gives false.
    QTest::qSkip("no PostgreSQL server: run scripts/test.sh, which starts one", __FILE__, __LINE__);
    return false;
}

QString PgTestServer::uniqueName(const QString &stem)
{
    static QAtomicInt counter;
    // For pid 4242, the third call with stem Lic gives t4242_2_lic; the atomic counter keeps names
    // apart across threads, and the pid keeps them apart across runs.
    return QStringLiteral("t%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(stem.toLower());
}

QString PgTestServer::schema(const QString &name)
{
    QFile file(TestEnv::binaryPath(QStringLiteral("share/orvane/db/postgresql/") + name));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1 (is ORVANE_BINARY_DIR set?)").arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

void PgTestServer::createDatabase(const QString &name, const QStringList &scripts)
{
    const std::optional<PgServer> server = fromEnvironment();
    if (!server)
        fail(QStringLiteral("no PostgreSQL server (ORVANE_TEST_PG)"));
    try {
        createPgDatabase(*server, name, scripts, true);
    } catch (const OrvaneError &e) {
        fail(e.description());
    }
}

void PgTestServer::dropDatabase(const QString &name)
{
    const std::optional<PgServer> server = fromEnvironment();
    // Without a server there is nothing to drop, and errors are swallowed, so the destructor never
    // throws.
    if (!server)
        return;
    try {
        // The statement runs from the postgres database because a database cannot be dropped by a
        // session connected to it; WITH (FORCE) ends the other sessions first.
        execPg(*server, QStringLiteral("postgres"),
               QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    } catch (const OrvaneError &) {
    }
}

PgTestDatabase::PgTestDatabase(const QString &stem, const QStringList &scripts, const QString &sqliteFile)
    : m_name(PgTestServer::uniqueName(stem))
{
    PgTestServer::createDatabase(m_name, scripts);
    if (!sqliteFile.isEmpty()) {
        try {
            // A server is known to exist here, because createDatabase would have thrown otherwise.
            copySqliteToPg(sqliteFile, *PgTestServer::fromEnvironment(), m_name);
        } catch (const OrvaneError &e) {
            fail(e.description());
        }
    }
}

PgTestDatabase::~PgTestDatabase()
{
    PgTestServer::dropDatabase(m_name);
    if (!m_snapshot.isEmpty())
        PgTestServer::dropDatabase(m_snapshot);
}

QString PgTestDatabase::connectionString() const
{
    // The server settings are read again from the environment on each call.
    return pgConnectionString(*PgTestServer::fromEnvironment(), m_name);
}

void PgTestDatabase::exec(const QString &sql) const
{
    try {
        execPg(*PgTestServer::fromEnvironment(), m_name, sql);
    } catch (const OrvaneError &e) {
        fail(m_name + QStringLiteral(": ") + e.description());
    }
}

QVariant PgTestDatabase::value(const QString &sql) const
{
    try {
        return valuePg(*PgTestServer::fromEnvironment(), m_name, sql);
    } catch (const OrvaneError &e) {
        fail(m_name + QStringLiteral(": ") + e.description());
    }
}

namespace {

// Runs a statement of the server as a whole (databases), outside any database of a test.
void execOnServer(const QString &sql)
{
    try {
        execPg(*PgTestServer::fromEnvironment(), QStringLiteral("postgres"), sql);
    } catch (const OrvaneError &e) {
        fail(e.description());
    }
}

} // namespace

// A template copy is a file copy on the server: far quicker than making the database again.
void PgTestDatabase::snapshot()
{
    m_snapshot = m_name + QStringLiteral("_snapshot");
    // An earlier snapshot is dropped first, so calling snapshot() again replaces it.
    PgTestServer::dropDatabase(m_snapshot);
    const QString sql = QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(m_snapshot, m_name);
    // PostgreSQL refuses a template database that has other sessions open, so the source must be
    // idle at this point.
    execOnServer(sql);
}

void PgTestDatabase::acceptConnections(bool accept) const
{
    QString sql =
        QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2").arg(m_name, accept ? "true" : "false");
    // Refusing new connections leaves existing ones open, so the sessions already connected are
    // ended as well, in the same call.
    if (!accept)
        sql += QStringLiteral("; SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                   .arg(m_name);
    execOnServer(sql);
}

void PgTestDatabase::restore() const
{
    if (m_snapshot.isEmpty())
        fail(QStringLiteral("no snapshot of ") + m_name);
    // The snapshot itself is kept, so restore() can run again later.
    PgTestServer::dropDatabase(m_name);
    const QString sql = QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(m_name, m_snapshot);
    execOnServer(sql);
}

} // namespace orvane::test
