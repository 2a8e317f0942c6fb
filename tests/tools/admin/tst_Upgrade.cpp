// The upgrade of files made by an earlier build, as other programs and crashes meet it.

#include "foundation/db/Connection.h"
#include "foundation/db/PgSetup.h"
#include "foundation/db/SqliteFileCheck.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/errors/OrvaneError.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/admin/AdminRun.h"
#include "tools/admin/Upgrade.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using orvane::test::admin;
using orvane::test::PgTestServer;
using orvane::test::RunResult;
using orvane::test::TestDatabase;
using orvane::test::TestEnv;

namespace {

const char *const kRows = R"(
INSERT INTO tbAssist_Problems (problem_id, descrit) VALUES (1, 'um'), (2, 'dois');
INSERT INTO tbAssist (assist_id, cliente_main_id, descrit, date_reported) VALUES (7, 1, 'sete', '2026-03-05 10:00:00');
)";

// The schema as the last build made it (kept under tests/), or, unversioned, as builds
// before schema versions did: no collation, dates as text.
QString earlierSchema(const QString &backend, const QString &name, bool unversioned = false)
{
    QFile f(TestEnv::sourcePath(QStringLiteral("tests/tools/admin/earlier/%1/%2").arg(backend, name)));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QString script = QString::fromUtf8(f.readAll());
    if (unversioned) {
        script.replace(QStringLiteral(" COLLATE CI_AS"), QString());
        script.replace(QStringLiteral("DATETIME,"), QStringLiteral("TEXT,"));
        script.replace(QStringLiteral("DATETIME\n"), QStringLiteral("TEXT\n"));
        script.replace(QStringLiteral("PRAGMA user_version = 2;"), QString());
    }
    return script;
}

QStringList rawRows(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        orvane::registerTsqlFunctions(db);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        } else {
            rows << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

RunResult upgrade(const QString &folder)
{
    return admin({QStringLiteral("upgrade"), QStringLiteral("--folder"), folder});
}

// Another program with the file open and idle, as an OrvaneManager of the earlier build
// left running on a workstation: it has read once and holds the file until killed.
class Holder {
public:
    explicit Holder(const QString &file)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
            const char ok = 'k';
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char got = 0;
        (void)!::read(ready[0], &got, 1);
        ::close(ready[0]);
    }
    ~Holder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

private:
    pid_t m_pid = -1;
};

} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void upgradesWhole_data();
    void upgradesWhole();
    void refusesAndChangesNothing_data();
    void refusesAndChangesNothing();
    void killedAtEachStep_data();
    void killedAtEachStep();
    void earlierBuildInterruptedIsPutBack();
    void serverUpgradesWhole();
    void serverRefusesAndChangesNothing_data();
    void serverRefusesAndChangesNothing();

private:
    void makeFiles(bool unversioned);
    // Both databases on the test server as the last build made them; their name prefix.
    QString makeServerDatabases();
    RunResult upgradeServer(const QString &prefix);
    QStringList m_serverDatabases;
    QString lic() const { return m_folder + QStringLiteral("/Licserver.db"); }
    QString main() const { return m_folder + QStringLiteral("/Nextrel.db"); }
    void checkUpgraded();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestUpgrade::init()
{
    m_env = std::make_unique<TestEnv>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path();
    makeFiles(false);
}

void TestUpgrade::makeFiles(bool unversioned)
{
    for (const QString &file : {lic(), main()}) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
    }
    TestDatabase::exec(lic(),
                       earlierSchema(QStringLiteral("sqlite"), QStringLiteral("licserver.sql"), unversioned) +
                           QString::fromUtf8(kRows));
    TestDatabase::exec(main(),
                       earlierSchema(QStringLiteral("sqlite"), QStringLiteral("nextrel.sql"), unversioned));
    // As the earlier build left them: readable by everyone, secrets and all.
    for (const QString &file : {lic(), main()})
        ::chmod(QFile::encodeName(file).constData(), 0644);
}

void TestUpgrade::cleanup()
{
    for (const QString &name : std::exchange(m_serverDatabases, {}))
        PgTestServer::dropDatabase(name);
    orvane::admin::setUpgradeStepHook({});
    m_dir.reset();
    m_env.reset();
}

// Both files on the current schema, every row there, checked as SQLite checks them.
void TestUpgrade::checkUpgraded()
{
    for (const QString &file : {lic(), main()}) {
        QCOMPARE(rawRows(file, "PRAGMA user_version"),
                 QStringList{QString::number(orvane::kSqliteSchemaVersion)});
        QCOMPARE(rawRows(file, "PRAGMA integrity_check"), QStringList{"ok"});
        QVERIFY(!QFile::exists(file + QStringLiteral(".upgrade")));
    }
    QCOMPARE(rawRows(lic(), "SELECT descrit FROM tbAssist_Problems ORDER BY problem_id"),
             (QStringList{"um", "dois"}));
    QCOMPARE(rawRows(lic(), "SELECT typeof(date_reported) || ' ' || date_reported FROM tbAssist"),
             QStringList{"text 2026-03-05 10:00:00"});
    // The current schema's rules hold on the upgraded file: a flag takes whole numbers only.
    QCOMPARE(
        rawRows(lic(),
                "SELECT sql LIKE '%holds whole numbers only%' FROM sqlite_schema WHERE name = 'tbAssist'"),
        QStringList{"1"});
}

void TestUpgrade::upgradesWhole_data()
{
    QTest::addColumn<bool>("unversioned");
    QTest::newRow("made by the last build") << false;
    QTest::newRow("made before schema versions") << true;
}

void TestUpgrade::upgradesWhole()
{
    QFETCH(bool, unversioned);
    if (unversioned)
        makeFiles(true);
    const RunResult run = upgrade(m_folder);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    checkUpgraded();
    for (const QString &file : {lic(), main()}) {
        const QString kept = file + QStringLiteral(".before-upgrade");
        QCOMPARE(rawRows(kept,
                         "SELECT count(*) FROM sqlite_schema WHERE name = 'tbAssist_Problems' OR name = "
                         "'tbRDIS_Server'"),
                 QStringList{"1"});
        struct stat db {
        }, copy{};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &db), 0);
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &copy), 0);
        // The kept copy holds the same secrets: nobody but the database's own users reads it.
        QCOMPARE(copy.st_mode & 0777, db.st_mode & 0777);
        QCOMPARE(copy.st_mode & 0007, 0u);
    }
    QCOMPARE(rawRows(lic() + QStringLiteral(".before-upgrade"), "SELECT count(*) FROM tbAssist_Problems"),
             QStringList{"2"});
    // A second run finds nothing to do.
    const RunResult again = upgrade(m_folder);
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out.count(QStringLiteral("already current")), 2);
}

void TestUpgrade::refusesAndChangesNothing_data()
{
    QTest::addColumn<QString>("change"); // made to Licserver.db before the upgrade
    QTest::addColumn<QString>("reason");
    QTest::newRow("open in another program") << "hold"
                                             << "in use by another program";
    QTest::newRow("a site's own table") << "CREATE TABLE site_notes (id INTEGER, body TEXT);"
                                        << "table site_notes";
    QTest::newRow("a site's own column") << "ALTER TABLE tbAssist ADD COLUMN site_ref TEXT;"
                                         << "column tbAssist.site_ref";
    QTest::newRow("another program's database") << "foreign"
                                                << "not one of our databases";
}

void TestUpgrade::refusesAndChangesNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    std::unique_ptr<Holder> holder;
    if (change == QLatin1String("hold")) {
        holder = std::make_unique<Holder>(lic());
    } else if (change == QLatin1String("foreign")) {
        QVERIFY(QFile::remove(lic()));
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(lic()).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    } else {
        TestDatabase::exec(lic(), change);
    }
    const QByteArray licBefore = bytes(lic());
    const QByteArray mainBefore = bytes(main());

    const RunResult run = upgrade(m_folder);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(lic()) && run.err.contains(reason), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("nothing was changed")), qPrintable(run.err));
    QCOMPARE(bytes(lic()), licBefore);
    // Refused before either file was touched.
    QCOMPARE(bytes(main()), mainBefore);
    for (const QString &file : {lic(), main()}) {
        QVERIFY(!QFile::exists(file + QStringLiteral(".upgrade")));
        QVERIFY(!QFile::exists(file + QStringLiteral(".before-upgrade")));
    }
    if (change == QLatin1String("foreign"))
        QVERIFY(!QFile::exists(lic() + QStringLiteral("-wal")));

    // Once the other program is gone the same files upgrade.
    if (holder) {
        holder.reset();
        const RunResult later = upgrade(m_folder);
        QVERIFY2(later.exitCode == 0, qPrintable(later.err));
        checkUpgraded();
    }
}

void TestUpgrade::killedAtEachStep_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::newRow("new file built") << QByteArray("built");
    QTest::newRow("earlier file kept") << QByteArray("linked");
    QTest::newRow("new file in place") << QByteArray("replaced");
}

// A crash at any step leaves a database under each name, and the next run finishes.
void TestUpgrade::killedAtEachStep()
{
    QFETCH(QByteArray, step);
    const pid_t pid = ::fork();
    if (pid == 0) {
        orvane::admin::setUpgradeStepHook([step](const char *at) {
            if (step == at)
                ::raise(SIGKILL);
        });
        try {
            orvane::admin::upgradeDatabases(m_folder);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    for (const QString &file : {lic(), main()}) {
        QVERIFY(QFile::exists(file));
        QCOMPARE(rawRows(file, "PRAGMA integrity_check"), QStringList{"ok"});
        const QString kept = file + QStringLiteral(".before-upgrade");
        struct stat st {};
        if (::stat(QFile::encodeName(kept).constData(), &st) == 0)
            QCOMPARE(st.st_mode & 0007, 0u);
    }
    QCOMPARE(rawRows(lic(), "SELECT count(*) FROM tbAssist_Problems"), QStringList{"2"});

    const RunResult run = upgrade(m_folder);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    checkUpgraded();
}

// An earlier build killed between its two renames left only the kept copy.
void TestUpgrade::earlierBuildInterruptedIsPutBack()
{
    const QString kept = lic() + QStringLiteral(".before-upgrade");
    QVERIFY(QFile::rename(lic(), kept));
    QFile half(lic() + QStringLiteral(".upgrade"));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write("half a file");
    half.close();

    const RunResult run = upgrade(m_folder);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("is back in its place")), qPrintable(run.out));
    checkUpgraded();
}

const char *const kServerRows = R"(
INSERT INTO tbAssist_Problems (problem_id, descrit) VALUES (1, 'um'), (2, 'dois');
INSERT INTO tbAssist (assist_id, cliente_main_id, descrit, date_reported) VALUES (7, 1, 'sete', '2026-03-05 10:00:00');
)";

QString TestUpgrade::makeServerDatabases()
{
    const QString prefix = PgTestServer::uniqueName(QStringLiteral("up"));
    // The helper functions as the last build made them: its DATEDIFF let an int overflow through.
    const QString tsql = earlierSchema(QStringLiteral("postgresql"), QStringLiteral("tsql.sql"));
    for (const QString &name : {QStringLiteral("Nextrel"), QStringLiteral("Licserver")}) {
        m_serverDatabases << prefix + name;
        PgTestServer::createDatabase(
            prefix + name, {tsql, earlierSchema(QStringLiteral("postgresql"), name.toLower() + ".sql")});
    }
    orvane::execPg(*PgTestServer::fromEnvironment(), prefix + QStringLiteral("Licserver"),
                   QString::fromUtf8(kServerRows));
    orvane::execPg(
        *PgTestServer::fromEnvironment(), prefix + QStringLiteral("Nextrel"),
        QStringLiteral("INSERT INTO tbRDIS_Server (data, call_from) VALUES ('2026-03-05 10:00:00', '210')"));
    return prefix;
}

RunResult TestUpgrade::upgradeServer(const QString &prefix)
{
    const orvane::PgServer server = *PgTestServer::fromEnvironment();
    return admin({QStringLiteral("upgrade"), QStringLiteral("--provider"), QStringLiteral("postgresql"),
                  QStringLiteral("--server"), server.server, QStringLiteral("--user"), server.user,
                  QStringLiteral("--prefix"), prefix},
                 server.password.toUtf8() + '\n');
}

void TestUpgrade::serverUpgradesWhole()
{
    if (!PgTestServer::requireOrSkip())
        return;
    const QString prefix = makeServerDatabases();
    const QString lic = prefix + QStringLiteral("Licserver");
    const orvane::PgServer server = *PgTestServer::fromEnvironment();
    const auto value = [&](const QString &database, const char *sql) {
        return orvane::valuePg(server, database, QString::fromUtf8(sql)).toString();
    };
    const RunResult run = upgradeServer(prefix);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out.count(QStringLiteral("upgraded")), 2);
    for (const QString &database : m_serverDatabases)
        QCOMPARE(value(database, "SELECT orvane_schema_version()"),
                 QString::number(orvane::kSqliteSchemaVersion));
    QCOMPARE(value(lic, "SELECT string_agg(descrit, ',' ORDER BY problem_id) FROM tbAssist_Problems"),
             QStringLiteral("um,dois"));
    QCOMPARE(value(lic, "SELECT date_reported FROM tbAssist WHERE assist_id = 7"),
             QStringLiteral("2026-03-05 10:00:00"));
    QCOMPARE(value(prefix + QStringLiteral("Nextrel"), "SELECT count(*) FROM tbRDIS_Server"),
             QStringLiteral("1"));
    // The views and indexes are the current ones, and keys number on from the rows copied.
    QCOMPARE(value(lic, "SELECT count(*) FROM vwAssist_software WHERE assist_id = 7"), QStringLiteral("1"));
    QCOMPARE(value(lic, "SELECT count(*) FROM pg_indexes WHERE schemaname = 'public' AND indexname = "
                        "'ix_tbassist_pending_reported'"),
             QStringLiteral("1"));
    QCOMPARE(value(lic, "INSERT INTO tbAssist_Problems (descrit) VALUES ('tres') RETURNING problem_id"),
             QStringLiteral("3"));
    // The helper functions are the current ones too: DATEDIFF refuses what leaves an int.
    {
        orvane::Connection link;
        link.open(orvane::pgConnectionString(server, lic));
        QString refused;
        try {
            link.execute(QStringLiteral("SELECT DATEDIFF(second, '1900-01-01', '2026-01-01')"));
        } catch (const orvane::OrvaneError &e) {
            refused = e.description();
        }
        QVERIFY2(refused.contains(QStringLiteral("datediff function resulted in an overflow")),
                 qPrintable(refused));
    }
    // The earlier tables are kept aside, rows and all.
    QCOMPARE(value(lic, "SELECT count(*) FROM orvane_before_upgrade.tbAssist_Problems"), QStringLiteral("2"));

    const RunResult again = upgradeServer(prefix);
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QCOMPARE(again.out.count(QStringLiteral("already current")), 2);
}

void TestUpgrade::serverRefusesAndChangesNothing_data()
{
    QTest::addColumn<QString>("change"); // made to Licserver before the upgrade
    QTest::addColumn<QString>("reason");
    QTest::newRow("in use by another session") << "hold"
                                               << "other session(s)";
    QTest::newRow("a site's own table") << "CREATE TABLE site_notes (id integer, body text)"
                                        << "table site_notes";
    QTest::newRow("a site's own column") << "ALTER TABLE tbAssist ADD COLUMN site_ref text"
                                         << "column tbassist.site_ref";
}

void TestUpgrade::serverRefusesAndChangesNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    if (!PgTestServer::requireOrSkip())
        return;
    const QString prefix = makeServerDatabases();
    const orvane::PgServer server = *PgTestServer::fromEnvironment();
    std::unique_ptr<orvane::Connection> holder;
    if (change == QLatin1String("hold")) {
        holder = std::make_unique<orvane::Connection>();
        holder->open(orvane::pgConnectionString(server, prefix + QStringLiteral("Licserver")));
    } else {
        orvane::execPg(server, prefix + QStringLiteral("Licserver"), change);
    }
    const RunResult run = upgradeServer(prefix);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(reason, Qt::CaseInsensitive) &&
                 run.err.contains(QStringLiteral("nothing was changed")),
             qPrintable(run.err));
    // Neither database was touched, the one refused nor the one checked before it.
    for (const QString &database : m_serverDatabases) {
        QCOMPARE(orvane::valuePg(server, database,
                                 QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = "
                                                "'orvane_before_upgrade'"))
                     .toString(),
                 QStringLiteral("0"));
        QCOMPARE(orvane::valuePg(
                     server, database,
                     QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'orvane_schema_version'"))
                     .toString(),
                 QStringLiteral("0"));
    }
    QCOMPARE(orvane::valuePg(server, prefix + QStringLiteral("Licserver"),
                             QStringLiteral("SELECT count(*) FROM tbAssist_Problems"))
                 .toString(),
             QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_Upgrade.moc"
