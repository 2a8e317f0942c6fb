#pragma once

#include "foundation/db/PgSetup.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace orvane::test {

// The back ends a database-level test runs on.
enum class Backend { Sqlite, Postgres };
QString backendName(Backend b);

// The back end of this run of a test program: ORVANE_TEST_BACKEND=postgresql moves the
// fixture databases of TestDatabase onto the test server; anything else is SQLite.
Backend testBackend();
// For init() or initTestCase(): true when the run's back end is there; otherwise the
// test is skipped, or fails under CI (see PgTestServer::requireOrSkip).
bool testBackendReady();

// The throwaway PostgreSQL server scripts/test.sh starts (ORVANE_TEST_PG, a connection string
// without a catalog). Without one a test that needs it is skipped, except under CI, where
// it fails: a missing server must never pass for a green run.
class PgTestServer {
public:
    static std::optional<PgServer> fromEnvironment();
    // True when there is a server; otherwise QSKIP, or QFAIL under CI (call from a test slot).
    static bool requireOrSkip();
    static bool underCi();
    // A database name no other test or run uses.
    static QString uniqueName(const QString &stem);
    // Makes a database from the two schema scripts plus extra PostgreSQL DDL.
    static void createDatabase(const QString &name, const QStringList &scripts);
    static void dropDatabase(const QString &name);
    // The PostgreSQL script <name> the build generated (share/orvane/db/postgresql).
    static QString schema(const QString &name);
};

// A database of the server that lives as long as this object.
class PgTestDatabase {
public:
    // Created from the PostgreSQL schemas, then filled with every row of the SQLite file.
    PgTestDatabase(const QString &stem, const QStringList &scripts, const QString &sqliteFile = {});
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;
    QString name() const { return m_name; }
    QString connectionString() const;
    void exec(const QString &sql) const;
    QVariant value(const QString &sql) const;
    // A copy of the database as it is now (a template of the server), and back to it.
    void snapshot();
    void restore() const;
    void acceptConnections(bool accept) const;

private:
    QString m_name;
    QString m_snapshot;
};

class TestEnv;

// Fresh SQLite Licserver and Nextrel files made from the generated SQLite DDL (the build
// tree's share/orvane/db/sqlite, named by ORVANE_BINARY_DIR), plus optional fixture SQL in SQLite's own
// dialect (datetime('now', 'localtime', '-1 day') for relative dates). Any failure
// prints the SQLite message and throws, so the test fails at the fixture.
// When the run's back end is the server, both files are then copied into two databases
// of it, and the connection strings, execLic/execMain and rawLic go there.
class TestDatabase {
public:
    // Creates both files where the default definitions look (the common application
    // data folder of env), so the application's own connection strings find them.
    explicit TestDatabase(TestEnv &env, const QString &licSql = {}, const QString &mainSql = {});
    ~TestDatabase();

    bool onServer() const { return m_pgLic != nullptr; }
    PgTestDatabase *serverLic() const { return m_pgLic.get(); }
    QString folder() const { return m_folder; }
    QString licFile() const { return licFile(m_folder); }
    QString mainFile() const { return mainFile(m_folder); }
    QString licString() const;
    QString mainString() const;
    // Statements that read the same in both dialects (plain INSERT, UPDATE, DELETE).
    void execLic(const QString &sql) const;
    void execMain(const QString &sql) const;
    // One value of the licence database in the back end's own dialect, past the
    // application's connection; pgSql when the server's words differ from SQLite's.
    QVariant rawLic(const QString &sqliteSql, const QString &pgSql = {}) const;
    // The databases become unreachable, as when the server goes down (SQLite: the files go;
    // the server: it refuses connections and ends the open sessions), and come back (SQLite:
    // fresh empty files; the server: as they were).
    void goOffline() const;
    void comeBack() const;

    // Replaces Licserver.db and Nextrel.db in folder (created if needed).
    static void create(const QString &folder, const QString &licSql = {}, const QString &mainSql = {});
    static QString licFile(const QString &folder);
    static QString mainFile(const QString &folder);
    // "Provider=SQLite;Data Source=<file>"
    static QString licString(const QString &folder);
    static QString mainString(const QString &folder);
    // Runs a script of one or more statements on an existing file.
    static void exec(const QString &file, const QString &sql);
    static QString schemaFile(const QString &name);

private:
    QString m_folder;
    std::unique_ptr<PgTestDatabase> m_pgLic;
    std::unique_ptr<PgTestDatabase> m_pgMain;
};

// The first column of the first row of a statement in SQLite's own dialect, read straight
// from the file (for checks the T-SQL of the application has no words for); null when no row.
// Text columns compare under the application's own collation, which this reader lacks:
// compare them through the application's connection instead.
QVariant sqliteValue(const QString &file, const QString &sql);

} // namespace orvane::test
