/*
 * Runs the admin tool as a child process in a fresh temporary environment for each test, after
 * init has built the demo data with the tool itself. Tests check its exit codes, output and stored
 * settings. query runs SQL through a named database definition, and results come back as
 * tab-separated lines whose first line is the header. When a PostgreSQL test server is configured,
 * initTestCase builds demo databases on it once under a unique prefix, useServer points each
 * test's settings at them, and cleanupTestCase drops them.
 */
#include "foundation/config/TextCipher.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/admin/AdminRun.h"

#include <QFileInfo>
#include <QTest>

using orvane::test::PgTestServer;
using orvane::test::TestEnv;

namespace {

using Result = orvane::test::RunResult;
using orvane::test::admin;

// Runs one statement through the given definition, LicServer unless another is named.
Result query(const QString &sql, const QString &definition = QStringLiteral("LicServer"))
{
    return admin({QStringLiteral("query"), definition, sql});
}

} // namespace

class TestAdmin : public QObject {
    Q_OBJECT

    // The demo databases on the test server, made once by orvane-admin itself.
    QString m_pgPrefix;
    // Set when init on the server failed; each server row then fails with this text instead of
    // running.
    QString m_pgProblem;

    // Points this test's settings at the server's demo databases; false when there is none.
    bool useServer()
    {
        // Without a configured server the row is left to requireOrSkip and this returns false, so
        // the caller returns at once.
        if (!PgTestServer::requireOrSkip())
            return false;
        if (!m_pgProblem.isEmpty()) {
            QTest::qFail(qPrintable(m_pgProblem), __FILE__, __LINE__);
            return false;
        }
        // Each test has its own environment, so the four connection settings are written again for
        // every server row. The database prefix is the one initTestCase used.
        const orvane::PgServer server = *PgTestServer::fromEnvironment();
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");
        for (const auto &[name, value] : {std::pair{QStringLiteral("Provider"), QStringLiteral("PostgreSQL")},
                                          std::pair{QStringLiteral("DataSource"), server.server},
                                          std::pair{QStringLiteral("UserID"), server.user},
                                          std::pair{QStringLiteral("DatabasePrefix"), m_pgPrefix}}) {
            // Any failed write fails the row.
            if (admin({QStringLiteral("setting"), QStringLiteral("set"), key, name, value}).exitCode != 0) {
                QTest::qFail("cannot write the server settings", __FILE__, __LINE__);
                return false;
            }
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // With no server, nothing is built, m_pgPrefix stays empty and cleanupTestCase does
        // nothing.
        const std::optional<orvane::PgServer> server = PgTestServer::fromEnvironment();
        if (!server)
            return;
        // A throwaway environment used only for the server init; the per-test environments come
        // from init().
        TestEnv env;
        m_pgPrefix = PgTestServer::uniqueName(QStringLiteral("admin_"));
        // The password goes on stdin followed by a newline rather than among the arguments.
        const Result r =
            admin({QStringLiteral("init"), QStringLiteral("--provider"), QStringLiteral("postgresql"),
                   QStringLiteral("--server"), server->server, QStringLiteral("--user"), server->user,
                   QStringLiteral("--prefix"), m_pgPrefix, QStringLiteral("--demo")},
                  server->password.toUtf8() + '\n');
        if (r.exitCode != 0)
            m_pgProblem = QStringLiteral("orvane-admin init on the server failed: ") + r.err;
    }

    void cleanupTestCase()
    {
        if (m_pgPrefix.isEmpty())
            return;
        // Drops the two demo databases made under the prefix.
        PgTestServer::dropDatabase(m_pgPrefix + QStringLiteral("Licserver"));
        PgTestServer::dropDatabase(m_pgPrefix + QStringLiteral("Nextrel"));
    }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // Every test starts from a new demo install, and the output must contain both quoted
        // names.
        const Result r = admin({QStringLiteral("init"), QStringLiteral("--demo")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("\"tecnico\"")) &&
                     r.out.contains(QStringLiteral("\"orvane\"")),
                 qPrintable(r.out));
    }

    void cleanup() { m_env.reset(); }

    void viewsAnswerOnDemoData_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QStringList>("columns");
        // Each row is added twice, named for example "vwAssist" and "vwAssist @server".
        for (const bool server : {false, true}) {
            const char *at = server ? " @server" : "";
            const QString lic = QStringLiteral("LicServer");
            QTest::addRow("%s%s", "vwAssist", at)
                << server << lic << "vwAssist" << QStringList{"assist_id", "cliente", "utilizador", "tipo"};
            QTest::addRow("%s%s", "vwAssist_software", at)
                << server << lic << "vwAssist_software"
                << QStringList{"assist_id", "activo_user", "cliente", "data_limite",
                               "atrazo",    "status",      "icon"};
            QTest::addRow("%s%s", "vwClients_Main", at)
                << server << lic << "vwClients_Main" << QStringList{"cliente_main_id", "contacto"};
            QTest::addRow("%s%s", "vwClients_Main_Renovacoes", at)
                << server << lic << "vwClients_Main_Renovacoes"
                << QStringList{"cliente_main_id", "data_renova"};
            QTest::addRow("%s%s", "vwClients_Main_Renovacoes_Completo", at)
                << server << lic << "vwClients_Main_Renovacoes_Completo"
                << QStringList{"data_renova",
                               "data_renova_last",
                               "data_renova_next",
                               "limite_mensal",
                               "duracao_actual_horas",
                               "duracao_facturadas_horas",
                               "consumo",
                               "email"};
            // The calls table is read through the SqlServer definition; every other row uses
            // LicServer.
            QTest::addRow("%s%s", "calls", at)
                << server << "SqlServer"
                << "tbRDIS_Server" << QStringList{"rdis_id", "call_from", "recebida"};
        }
    }

    void viewsAnswerOnDemoData()
    {
        QFETCH(QString, definition);
        QFETCH(QString, object);
        QFETCH(QStringList, columns);
        QFETCH(bool, server);
        // Server rows return early when useServer has skipped or failed them.
        if (server && !useServer())
            return;
        const Result r = query(QStringLiteral("SELECT * FROM ") + object, definition);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList lines = r.lines();
        // More than one line means a header plus at least one demo row.
        QVERIFY2(lines.size() > 1, qPrintable(r.out));
        const QStringList header = lines.first().split(QLatin1Char('\t'));
        // Only the named columns must be present; other columns in the header are allowed.
        for (const QString &column : columns)
            QVERIFY2(header.contains(column), qPrintable(column));
    }

    // The computed columns on demo rows whose answer does not depend on the hour.
    void computedColumns_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        for (const bool server : {false, true}) {
            const char *at = server ? " @server" : "";
            QTest::addRow("%s%s", "urgent request with a running counter", at)
                << server << "SELECT icon, status FROM vwAssist_software WHERE assist_id = 1"
                << "P3\tEm curso";
            QTest::addRow("%s%s", "paused counter, low priority", at)
                << server << "SELECT icon, status FROM vwAssist_software WHERE assist_id = 3"
                << "P1\tEm pausa";
            // atrazo > 10 prints 1 for true, so this row holds as long as the delay exceeds 10.
            QTest::addRow("%s%s", "no priority, with a third party, late", at)
                << server << "SELECT icon, status, atrazo > 10 FROM vwAssist_software WHERE assist_id = 4"
                << "P1\tPendente em terceiros\t1";
            QTest::addRow("%s%s", "closed request", at)
                << server << "SELECT icon, status FROM vwAssist_software WHERE assist_id = 12"
                << "C\tConcluído";
            // The expected 0.975 equals 9.75 actual hours over the monthly limit of 10.
            QTest::addRow("%s%s", "customer over 95 % of its hours", at)
                << server
                << "SELECT limite_mensal, duracao_actual_horas, duracao_facturadas_horas, consumo "
                   "FROM vwClients_Main_Renovacoes_Completo WHERE cliente_main_id = 1"
                << "10\t9.75\t12\t0.975";
            QTest::addRow("%s%s", "request closed before the current period", at)
                << server
                << "SELECT COUNT(*) as no FROM tbAssist a, vwClients_Main_Renovacoes r WHERE "
                   "a.cliente_main_id = r.cliente_main_id AND a.closed <> 0 AND a.date_closed < r.data_renova"
                << "2";
            // NULL columns print as the text NULL.
            QTest::addRow("%s%s", "first period has no previous one", at)
                << server
                << "SELECT data_renova_last, duracao_facturadas_horas FROM "
                   "vwClients_Main_Renovacoes_Completo "
                   "WHERE cliente_main_id = 3"
                << "NULL\tNULL";
            QTest::addRow("%s%s", "no contract, address still there", at)
                << server
                << "SELECT data_renova, consumo, email FROM vwClients_Main_Renovacoes_Completo WHERE "
                   "cliente_main_id = 4"
                << "NULL\tNULL\tsecretaria@matospereira.pt";
        }
    }

    void computedColumns()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(bool, server);
        if (server && !useServer())
            return;
        // Compares the first data row, tab-separated, exactly against the expected text.
        const Result r = query(sql);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.lines().value(1), expected);
    }

    void openCountIsPrinted()
    {
        const Result r =
            query(QStringLiteral("SELECT COUNT(*) as no FROM vwAssist_software WHERE closed = 0"));
        QCOMPARE(r.exitCode, 0);
        // The whole output is the header "no" and a single row counting 11 open demo requests.
        QCOMPARE(r.lines(), (QStringList{QStringLiteral("no"), QStringLiteral("11")}));
    }

    void initRefusesToOverwrite()
    {
        const Result again = admin({QStringLiteral("init")});
        // A second plain init is refused with exit 1 and leaves the 16 demo requests in place.
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("already exists")), qPrintable(again.err));
        QCOMPARE(query(QStringLiteral("SELECT COUNT(*) as no FROM tbAssist")).lines().value(1),
                 QStringLiteral("16"));

        // --force without --demo rebuilds the database with no requests.
        QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--force")}).exitCode, 0);
        QCOMPARE(query(QStringLiteral("SELECT COUNT(*) as no FROM tbAssist")).lines().value(1),
                 QStringLiteral("0"));
    }

    void failingStatement_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // SQL errors exit 1, while an unknown definition or command exits 2. Either way stdout
        // stays empty and stderr names the offending word.
        QTest::newRow("unknown table")
            << QStringList{"query", "LicServer", "SELECT * FROM tbNothing"} << 1 << "tbNothing";
        QTest::newRow("syntax") << QStringList{"query", "SqlServer", "SELEC 1"} << 1 << "SELEC";
        QTest::newRow("unknown definition") << QStringList{"query", "Other", "SELECT 1"} << 2 << "Other";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "frobnicate";
    }

    void failingStatement()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Result r = admin(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void userAddKeepsTheTextExactly()
    {
        // Apostrophes, a comment marker and a semicolon must be stored as text, not run as SQL.
        const QString name = QStringLiteral("Ana O'Brien -- ; DROP TABLE tbUsers");
        // The password is read from stdin, and its apostrophe must survive as well.
        const Result added = admin({"user", "add", "o'brien", "--name", name}, "S3gredo'x\n");
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        // The query doubles the apostrophe to match the stored username. The row must show the
        // password as typed, the name unchanged and cliente_main_id 0.
        QCOMPARE(query(QStringLiteral(
                           "SELECT password, nome, cliente_main_id FROM tbUsers WHERE username = 'o''brien'"))
                     .lines()
                     .value(1),
                 QStringLiteral("S3gredo'x\t") + name + QStringLiteral("\t0"));

        const Result twice = admin({"user", "add", "o'brien", "--name", "Outra"}, "x\n");
        QCOMPARE(twice.exitCode, 1);
        QVERIFY2(twice.err.contains(QStringLiteral("already exists")), qPrintable(twice.err));
        // An empty password line is refused with exit 1.
        QCOMPARE(admin({"user", "add", "semsenha", "--name", "Sem Senha"}, "\n").exitCode, 1);
    }

    void demoFillsTheReportFooter()
    {
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Orvane");
        // get prints the value as the first stdout line.
        const auto get = [&](const char *name) {
            return admin({"setting", "get", key, name}).lines().value(0);
        };
        // A fresh demo fills both footer values.
        QCOMPARE(get("SupportWebAddress"), QStringLiteral("https://suporte.vantora.example/pedidos"));
        QCOMPARE(get("MaintenancePhone"), QStringLiteral("+351 253 000 000"));

        // A machine's own value outlives a new demo.
        QCOMPARE(admin({"setting", "set", key, "MaintenancePhone", "253 111 222"}).exitCode, 0);
        QCOMPARE(admin({"init", "--demo", "--force"}).exitCode, 0);
        QCOMPARE(get("MaintenancePhone"), QStringLiteral("253 111 222"));
    }

    void settingEnciphersOnRequest()
    {
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");
        // --encipher reads the value from stdin; the stored text must not contain it, and
        // DecipherText must give it back.
        QCOMPARE(admin({"setting", "set", key, "Password", "--encipher"}, "s3cret\n").exitCode, 0);
        const Result stored = admin({"setting", "get", key, "Password"});
        QCOMPARE(stored.exitCode, 0);
        const QString value = stored.lines().value(0);
        QVERIFY(!value.contains(QStringLiteral("s3cret")));
        QCOMPARE(orvane::DecipherText(value), std::optional<QString>(QStringLiteral("s3cret")));

        // A missing value name exits 1.
        QCOMPARE(admin({"setting", "get", key, "NoSuchValue"}).exitCode, 1);

        // A secret on the command line would be in the process list for everyone to read.
        const Result onCommandLine = admin({"setting", "set", key, "Password", "n0v0", "--encipher"});
        QCOMPARE(onCommandLine.exitCode, 2);
        QVERIFY2(onCommandLine.err.contains(QLatin1String("standard input")), qPrintable(onCommandLine.err));
        // The refused call leaves the earlier enciphered value unchanged.
        QCOMPARE(admin({"setting", "get", key, "Password"}).lines().value(0), value);
    }

    void settingKeptWhenEncipheringFails()
    {
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");
        QCOMPARE(admin({"setting", "set", key, "Password", "--encipher"}, "old\n").exitCode, 0);
        // The settings file, whose bytes are compared whole before and after.
        const QString shadow = m_env->appData() + QStringLiteral("/Nextrel Software/RegShadow.db");
        const QByteArray before = readFile(shadow);
        QVERIFY(!before.isEmpty());
        QFile keyFile(orvane::CipherKeyFile());
        // The key file is replaced by 7 bytes of text.
        QVERIFY(keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        keyFile.write("damaged");
        keyFile.close();

        const Result r = admin({"setting", "set", key, "Password", "--encipher"}, "new\n");
        // Enciphering fails with exit 1, and the settings file stays byte for byte as before,
        // keeping the old value.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("cannot encipher")) && r.err.contains(QLatin1String("damaged")),
                 qPrintable(r.err));
        QCOMPARE(readFile(shadow), before);
    }

    void argumentsAfterOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outHas");
        QTest::addColumn<QString>("errHas");
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Orvane");

        // A statement that begins with -- is still taken as the positional statement, not as an
        // option.
        QTest::newRow("statement that begins with a comment")
            << QStringList{"query", "LicServer", "-- how many\nSELECT 7 AS n"} << 0 << "n\n7\n"
            << QString();
        // After a lone --, even text starting with -- is data.
        QTest::newRow("statement after --")
            << QStringList{"query", "LicServer", "--", "--x\nSELECT 8 AS n"} << 0 << "n\n8\n"
            << QString();
        // An option placed before the definition is still parsed, and an unknown one exits 2.
        QTest::newRow("option before the statement still an option")
            << QStringList{"query", "--bogus", "LicServer", "SELECT 1"} << 2 << QString()
            << "unknown option --bogus";
        QTest::newRow("help after -- is data")
            << QStringList{"setting", "set", key, "Nota", "--", "--help"} << 0 << QString() << QString();
        QTest::newRow("value that looks like a flag, after --")
            << QStringList{"setting", "set", key, "Flag", "--", "--encipher"} << 0 << QString() << QString();
        // get takes exactly a key path and a name, so a trailing flag is refused with exit 2.
        QTest::newRow("no data goes after a get")
            << QStringList{"setting", "get", key, "Nota", "--bogus"} << 2 << QString()
            << "setting get takes a key path and a value name";
        // init takes no positional arguments, so one given after -- exits 2.
        QTest::newRow("extra argument after --")
            << QStringList{"init", "--", "extra"} << 2 << QString() << "unexpected argument extra";
    }

    void argumentsAfterOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, outHas);
        QFETCH(QString, errHas);
        const Result r = admin(arguments);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        QVERIFY2(r.out.contains(outHas), qPrintable(r.out));
        QVERIFY2(r.err.contains(errHas), qPrintable(r.err));
        // For each set row that succeeds, the value read back must equal the last argument;
        // arguments[2] and [3] are the key path and value name.
        if (arguments.value(1) == QLatin1String("set") && exitCode == 0) {
            // Stored as typed, not taken for an option.
            const Result stored = admin({"setting", "get", arguments[2], arguments[3]});
            QCOMPARE(stored.lines().value(0), arguments.last());
        }
    }

    // Each of these did something other than what was asked and said nothing about it.
    void saysWhatItDid_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errHas");
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Orvane");

        // A statement made of nothing but comments is refused with exit 1.
        QTest::newRow("statement that is only a comment")
            << QStringList{"query", "LicServer", "-- SELECT * FROM tbAssist"} << 1 << "only a comment";
        QTest::newRow("statement that is only a block comment")
            << QStringList{"query", "LicServer", "  /* nothing */\n -- here\n"} << 1 << "only a comment";
        // A help flag after other arguments shows no help; it exits 2 and says nothing ran, so the
        // DELETE is never executed.
        QTest::newRow("-h after a statement")
            << QStringList{"query", "LicServer", "DELETE FROM tbAssist", "-h"} << 2 << "nothing was run";
        QTest::newRow("--help after a value")
            << QStringList{"setting", "set", key, "Nota", "texto", "--help"} << 2 << "nothing was run";
        // A value containing a line break is refused with exit 1.
        QTest::newRow("value with a line break")
            << QStringList{"setting", "set", key, "Nota", "linha 1\nlinha 2"} << 1 << "line break";
    }

    void saysWhatItDid()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, errHas);
        const QString shadow = m_env->appData() + QStringLiteral("/Nextrel Software/RegShadow.db");
        // Settings bytes taken before the call, to show that the refusal wrote nothing.
        const QByteArray settingsBefore = readFile(shadow);
        const Result r = admin(arguments);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        QVERIFY2(r.err.contains(errHas), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QCOMPARE(readFile(shadow), settingsBefore);
        // The 16 demo requests must still be there, proving no statement ran.
        QCOMPARE(query(QStringLiteral("SELECT COUNT(*) as no FROM tbAssist")).lines().value(1),
                 QStringLiteral("16"));
    }

    void helpAloneStillHelps_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Help given alone, after a command or before one exits 0 and prints the usage text on
        // stdout.
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("command --help") << QStringList{"query", "--help"};
        QTest::newRow("-h before a command") << QStringList{"-h", "backup"};
    }

    void helpAloneStillHelps()
    {
        QFETCH(QStringList, arguments);
        const Result r = admin(arguments);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("Usage: orvane-admin")));
    }

    // Without the key the earlier values were made with, a new enciphered value would be
    // the only one left readable: every other secret of the machine would read as empty.
    void encipheringNeedsTheKeyOfEarlierValues()
    {
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");
        const QString keyFile = orvane::CipherKeyFile();
        // The first enciphered value is made with the key that init created.
        QCOMPARE(admin({"setting", "set", key, "Password", "--encipher"}, "first\n").exitCode, 0);
        const QString shadow = m_env->appData() + QStringLiteral("/Nextrel Software/RegShadow.db");

        // The key is lost: nothing makes a new one behind the user's back.
        QVERIFY(QFile::remove(keyFile));
        const QByteArray before = readFile(shadow);
        Result r = admin({"setting", "set", key, "Other", "--encipher"}, "second\n");
        QCOMPARE(r.exitCode, 1);
        // The refusal names the key file and the command that makes a new one. No key file
        // appears, and the settings file is unchanged.
        QVERIFY2(r.err.contains(keyFile) && r.err.contains(QLatin1String("key create")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(keyFile));
        QCOMPARE(readFile(shadow), before);

        // A new key made on purpose still cannot read the earlier value: refused, naming both.
        r = admin({"key", "create"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // key create prints the path of the file it made.
        QVERIFY2(r.out.contains(keyFile), qPrintable(r.out));
        r = admin({"setting", "set", key, "Other", "--encipher"}, "second\n");
        QCOMPARE(r.exitCode, 1);
        // Refused now because Password cannot be read with the new key; the error names the key
        // file and that value.
        QVERIFY2(r.err.contains(keyFile) && r.err.contains(QLatin1String("Password")), qPrintable(r.err));
        QCOMPARE(readFile(shadow), before);

        // Writing the unreadable value again with the new key is how the user recovers.
        r = admin({"setting", "set", key, "Password", "--encipher"}, "first again\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Once the earlier value reads with the new key, enciphering another value works.
        QCOMPARE(admin({"setting", "set", key, "Other", "--encipher"}, "second\n").exitCode, 0);
    }

    // init made the key; nothing replaces it.
    void keyCreateNeverReplacesAKey()
    {
        const QString keyFile = orvane::CipherKeyFile();
        // init already made a 32-byte key; key create must refuse, name the file and leave its
        // bytes unchanged.
        const QByteArray key = readFile(keyFile);
        const Result r = admin({"key", "create"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(keyFile + QStringLiteral(" already exists")), qPrintable(r.err));
        QCOMPARE(key.size(), 32);
        QCOMPARE(readFile(keyFile), key);
        // --force is refused as a usage error with exit 2.
        QCOMPARE(admin({"key", "create", "--force"}).exitCode, 2);
    }

private:
    // Returns the file's bytes, or an empty array when it cannot be opened.
    static QByteArray readFile(const QString &path) { return orvane::test::fileBytes(path); }

    // Per-test environment, made in init and dropped in cleanup.
    std::unique_ptr<TestEnv> m_env;
};

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_Admin.moc"
