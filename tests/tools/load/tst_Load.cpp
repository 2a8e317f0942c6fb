#include "foundation/db/SqliteFunctions.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using orvane::test::PgTestServer;
using orvane::test::TestEnv;

namespace {

struct Result {
    int exitCode = -1;
    QString out;
};

Result load(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(TestEnv::binaryPath(QStringLiteral("bin/orvane-load")), arguments);
    if (!process.waitForStarted())
        return {};
    process.waitForFinished(280000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// Changes a database file behind the program's back, through SQLite and the schema's collation.
QString execSql(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        !orvane::registerTsqlFunctions(db)) {
        sqlite3_close(db);
        return QStringLiteral("cannot open ") + file;
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

// Four workstations share the demo database, some killed in the middle of their actions;
// afterwards the database must hold exactly what they acknowledged. The checker itself is
// shown to catch each kind of loss on a copy of the result.
class TestLoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void runWithKills();
    void checkerCatchesLoss_data();
    void checkerCatchesLoss();
    void serverRestartLosesNothing();

private:
    QTemporaryDir m_dir;
    Result m_run;
};

void TestLoad::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_run = load({QStringLiteral("--folder"), m_dir.path(), QStringLiteral("--clients"), QStringLiteral("4"),
                  QStringLiteral("--actions"), QStringLiteral("100"), QStringLiteral("--kill-rate"),
                  QStringLiteral("0.03"), QStringLiteral("--seed"), QStringLiteral("16")});
    qInfo().noquote() << m_run.out;
}

void TestLoad::runWithKills()
{
    QVERIFY2(m_run.out.contains(QLatin1String("checks:")), qPrintable(m_run.out));
    QVERIFY2(!m_run.out.contains(QLatin1String("kills: 0,")), "no workstation was killed");
    QVERIFY2(m_run.out.contains(QLatin1String("integrity of Licserver.db: ok")), qPrintable(m_run.out));
    QVERIFY2(m_run.out.contains(QLatin1String("\nviolations: 0\n")), qPrintable(m_run.out));
    QCOMPARE(m_run.exitCode, 0);
}

void TestLoad::checkerCatchesLoss_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("journalLine");
    QTest::addColumn<QString>("found");

    const QString lic = QStringLiteral("Licserver.db"), calls = QStringLiteral("Nextrel.db");
    QTest::newRow("saved notes lost")
        << lic << "UPDATE tbAssist SET descrit_closed = 'x' WHERE descrit_closed LIKE '%[carga%'" << QString()
        << "saved notes line";
    QTest::newRow("answered call lost")
        << calls << "DELETE FROM tbRDIS_Server WHERE recebida = 1 AND call_from LIKE '90%'" << QString()
        << "answered call from";
    QTest::newRow("call logged twice")
        << calls
        << "INSERT INTO tbRDIS_Server (data, call_from, call_to, recebida) SELECT data, call_from, call_to, "
           "recebida FROM tbRDIS_Server WHERE call_from LIKE '90%' LIMIT 1"
        << QString() << "is logged 2 times";
    QTest::newRow("new request saved twice")
        << lic
        << "INSERT INTO tbAssist (cliente_main_id, descrit, duracao) SELECT cliente_main_id, descrit, 0 "
           "FROM tbAssist WHERE descrit LIKE '%Pedido de carga' LIMIT 1"
        << QString() << "is there 2 times";
    QTest::newRow("booking written twice") << lic
                                           << "INSERT INTO tbAssist_Details (assist_id, data, tecnico, "
                                              "duracao) SELECT assist_id, data, tecnico, 7 "
                                              "FROM tbAssist_Details ORDER BY id DESC LIMIT 1"
                                           << QString() << "total differs from the journal";
    QTest::newRow("total changed behind the journal")
        << lic
        << "UPDATE tbAssist SET duracao = COALESCE(duracao, 0) + 5 WHERE assist_id = (SELECT MIN(assist_id) "
           "FROM tbAssist)"
        << QString() << "total differs from the journal";
    QTest::newRow("locked shown to a technician")
        << QString() << QString()
        << R"({"e":"ui","seq":0,"kind":"message","icon":"critical","title":"x","text":"database is locked"})"
        << "was shown \"database is locked\"";
}

void TestLoad::checkerCatchesLoss()
{
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(QString, journalLine);
    QFETCH(QString, found);

    QTemporaryDir copy;
    QVERIFY(copyFolder(m_dir.path(), copy.path()));
    if (!sql.isEmpty()) {
        const QString error = execSql(copy.path() + QLatin1Char('/') + file, sql);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    if (!journalLine.isEmpty()) {
        QFile journal(copy.path() + QStringLiteral("/load-run/client-01/journal"));
        QVERIFY(journal.open(QIODevice::Append));
        journal.write(journalLine.toUtf8() + '\n');
    }
    const Result r = load({QStringLiteral("--folder"), copy.path(), QStringLiteral("--check-only")});
    // The run itself may already show this fault; the loss made here must add to it.
    QVERIFY2(r.out.count(found) > m_run.out.count(found), qPrintable(r.out));
    QCOMPARE(r.exitCode, 1);
}

// The same workstations on a PostgreSQL server that is restarted under them: every session
// is ended at once, the workstations connect again and go on, and what they acknowledged is
// all there, once.
void TestLoad::serverRestartLosesNothing()
{
    if (!PgTestServer::requireOrSkip())
        return;
    const QString pgCtl = qEnvironmentVariable("ORVANE_TEST_PG_CTL");
    if (pgCtl.isEmpty()) {
        if (PgTestServer::underCi())
            QFAIL("no ORVANE_TEST_PG_CTL under CI: scripts/test.sh sets it");
        QSKIP("no ORVANE_TEST_PG_CTL to restart the server with");
    }
    const orvane::PgServer server = *PgTestServer::fromEnvironment();
    const QString prefix = PgTestServer::uniqueName(QStringLiteral("load")) + QLatin1Char('_');
    const auto dropDatabases = qScopeGuard([&] {
        PgTestServer::dropDatabase(prefix + QStringLiteral("Licserver"));
        PgTestServer::dropDatabase(prefix + QStringLiteral("Nextrel"));
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("PGPASSWORD", server.password.toUtf8());
    const Result run = load({QStringLiteral("--folder"),
                             dir.path(),
                             QStringLiteral("--provider"),
                             QStringLiteral("postgresql"),
                             QStringLiteral("--server"),
                             server.server,
                             QStringLiteral("--user"),
                             server.user,
                             QStringLiteral("--prefix"),
                             prefix,
                             QStringLiteral("--clients"),
                             QStringLiteral("3"),
                             QStringLiteral("--actions"),
                             QStringLiteral("150"),
                             QStringLiteral("--seed"),
                             QStringLiteral("20"),
                             QStringLiteral("--restart-command"),
                             pgCtl + QStringLiteral(" restart -m fast -w"),
                             QStringLiteral("--restart-after"),
                             QStringLiteral("2")});
    qInfo().noquote() << run.out;
    QVERIFY2(run.out.contains(QLatin1String("server restarts: 1")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QLatin1String("link to the server cut:")), "no workstation saw the restart");
    QVERIFY2(run.out.contains(QLatin1String("\nviolations: 0\n")), qPrintable(run.out));
    QCOMPARE(run.exitCode, 0);
}

QTEST_GUILESS_MAIN(TestLoad)
#include "tst_Load.moc"
