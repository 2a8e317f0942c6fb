#include "foundation/config/TextCipher.h"
#include "tests/support/TestEnv.h"

#include <QProcess>
#include <QTest>

using orvane::test::TestEnv;

namespace {

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs the real program; the TestEnv variables of this process point it at a temp folder.
Result admin(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(TestEnv::binaryPath(QStringLiteral("bin/orvane-admin")), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Result query(const QString &sql, const QString &definition = QStringLiteral("LicServer"))
{
    return admin({QStringLiteral("query"), definition, sql});
}

} // namespace

class TestAdmin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        const Result r = admin({QStringLiteral("init"), QStringLiteral("--demo")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("\"tecnico\"")) &&
                     r.out.contains(QStringLiteral("\"orvane\"")),
                 qPrintable(r.out));
    }

    void cleanup() { m_env.reset(); }

    void viewsAnswerOnDemoData_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QStringList>("columns");
        const QString lic = QStringLiteral("LicServer");
        QTest::newRow("vwAssist") << lic << "vwAssist"
                                  << QStringList{"assist_id", "cliente", "utilizador", "tipo"};
        QTest::newRow("vwAssist_software")
            << lic << "vwAssist_software"
            << QStringList{"assist_id", "activo_user", "cliente", "data_limite", "atrazo", "status", "icon"};
        QTest::newRow("vwClients_Main")
            << lic << "vwClients_Main" << QStringList{"cliente_main_id", "contacto"};
        QTest::newRow("vwClients_Main_Renovacoes")
            << lic << "vwClients_Main_Renovacoes" << QStringList{"cliente_main_id", "data_renova"};
        QTest::newRow("vwClients_Main_Renovacoes_Completo")
            << lic << "vwClients_Main_Renovacoes_Completo"
            << QStringList{
                   "data_renova",          "data_renova_last",         "data_renova_next", "limite_mensal",
                   "duracao_actual_horas", "duracao_facturadas_horas", "consumo",          "email"};
        QTest::newRow("calls") << "SqlServer"
                               << "tbRDIS_Server" << QStringList{"rdis_id", "call_from", "recebida"};
    }

    void viewsAnswerOnDemoData()
    {
        QFETCH(QString, definition);
        QFETCH(QString, object);
        QFETCH(QStringList, columns);
        const Result r = query(QStringLiteral("SELECT * FROM ") + object, definition);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList lines = r.lines();
        QVERIFY2(lines.size() > 1, qPrintable(r.out));
        const QStringList header = lines.first().split(QLatin1Char('\t'));
        for (const QString &column : columns)
            QVERIFY2(header.contains(column), qPrintable(column));
    }

    // The computed columns on demo rows whose answer does not depend on the hour.
    void computedColumns_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("urgent request with a running counter")
            << "SELECT icon, status FROM vwAssist_software WHERE assist_id = 1"
            << "P3\tEm curso";
        QTest::newRow("paused counter, low priority")
            << "SELECT icon, status FROM vwAssist_software WHERE assist_id = 3"
            << "P1\tEm pausa";
        QTest::newRow("no priority, with a third party, late")
            << "SELECT icon, status, atrazo > 10 FROM vwAssist_software WHERE assist_id = 4"
            << "P1\tPendente em terceiros\t1";
        QTest::newRow("closed request") << "SELECT icon, status FROM vwAssist_software WHERE assist_id = 12"
                                        << "C\tConcluído";
        QTest::newRow("customer over 95 % of its hours")
            << "SELECT limite_mensal, duracao_actual_horas, duracao_facturadas_horas, consumo "
               "FROM vwClients_Main_Renovacoes_Completo WHERE cliente_main_id = 1"
            << "10\t9.75\t12\t0.975";
        QTest::newRow("request closed before the current period")
            << "SELECT COUNT(*) as no FROM tbAssist a, vwClients_Main_Renovacoes r WHERE "
               "a.cliente_main_id = r.cliente_main_id AND a.closed <> 0 AND a.date_closed < r.data_renova"
            << "2";
        QTest::newRow("first period has no previous one")
            << "SELECT data_renova_last, duracao_facturadas_horas FROM vwClients_Main_Renovacoes_Completo "
               "WHERE cliente_main_id = 3"
            << "NULL\tNULL";
        QTest::newRow("no contract, address still there")
            << "SELECT data_renova, consumo, email FROM vwClients_Main_Renovacoes_Completo WHERE "
               "cliente_main_id = 4"
            << "NULL\tNULL\tsecretaria@matospereira.pt";
    }

    void computedColumns()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const Result r = query(sql);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.lines().value(1), expected);
    }

    void openCountIsPrinted()
    {
        const Result r =
            query(QStringLiteral("SELECT COUNT(*) as no FROM vwAssist_software WHERE closed = 0"));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines(), (QStringList{QStringLiteral("no"), QStringLiteral("11")}));
    }

    void initRefusesToOverwrite()
    {
        const Result again = admin({QStringLiteral("init")});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("already exists")), qPrintable(again.err));
        QCOMPARE(query(QStringLiteral("SELECT COUNT(*) as no FROM tbAssist")).lines().value(1),
                 QStringLiteral("16"));

        QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--force")}).exitCode, 0);
        QCOMPARE(query(QStringLiteral("SELECT COUNT(*) as no FROM tbAssist")).lines().value(1),
                 QStringLiteral("0"));
    }

    void failingStatement_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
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
        const QString name = QStringLiteral("Ana O'Brien -- ; DROP TABLE tbUsers");
        const Result added = admin({"user", "add", "o'brien", "--name", name}, "S3gredo'x\n");
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        QCOMPARE(query(QStringLiteral(
                           "SELECT password, nome, cliente_main_id FROM tbUsers WHERE username = 'o''brien'"))
                     .lines()
                     .value(1),
                 QStringLiteral("S3gredo'x\t") + name + QStringLiteral("\t0"));

        const Result twice = admin({"user", "add", "o'brien", "--name", "Outra"}, "x\n");
        QCOMPARE(twice.exitCode, 1);
        QVERIFY2(twice.err.contains(QStringLiteral("already exists")), qPrintable(twice.err));
        QCOMPARE(admin({"user", "add", "semsenha", "--name", "Sem Senha"}, "\n").exitCode, 1);
    }

    void demoFillsTheReportFooter()
    {
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Orvane");
        const auto get = [&](const char *name) {
            return admin({"setting", "get", key, name}).lines().value(0);
        };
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
        QCOMPARE(admin({"setting", "set", key, "Password", "--encipher"}, "s3cret\n").exitCode, 0);
        const Result stored = admin({"setting", "get", key, "Password"});
        QCOMPARE(stored.exitCode, 0);
        const QString value = stored.lines().value(0);
        QVERIFY(!value.contains(QStringLiteral("s3cret")));
        QCOMPARE(orvane::DecipherText(value), std::optional<QString>(QStringLiteral("s3cret")));

        QCOMPARE(admin({"setting", "get", key, "NoSuchValue"}).exitCode, 1);

        // A secret on the command line would be in the process list for everyone to read.
        const Result onCommandLine = admin({"setting", "set", key, "Password", "n0v0", "--encipher"});
        QCOMPARE(onCommandLine.exitCode, 2);
        QVERIFY2(onCommandLine.err.contains(QLatin1String("standard input")), qPrintable(onCommandLine.err));
        QCOMPARE(admin({"setting", "get", key, "Password"}).lines().value(0), value);
    }

    void settingKeptWhenEncipheringFails()
    {
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");
        QCOMPARE(admin({"setting", "set", key, "Password", "--encipher"}, "old\n").exitCode, 0);
        const QString shadow = m_env->appData() + QStringLiteral("/Nextrel Software/RegShadow.db");
        const QByteArray before = readFile(shadow);
        QVERIFY(!before.isEmpty());
        QFile keyFile(orvane::CipherKeyFile());
        QVERIFY(keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        keyFile.write("damaged");
        keyFile.close();

        const Result r = admin({"setting", "set", key, "Password", "--encipher"}, "new\n");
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

        QTest::newRow("statement that begins with a comment")
            << QStringList{"query", "LicServer", "-- how many\nSELECT 7 AS n"} << 0 << "n\n7\n"
            << QString();
        QTest::newRow("statement after --")
            << QStringList{"query", "LicServer", "--", "--x\nSELECT 8 AS n"} << 0 << "n\n8\n"
            << QString();
        QTest::newRow("option before the statement still an option")
            << QStringList{"query", "--bogus", "LicServer", "SELECT 1"} << 2 << QString()
            << "unknown option --bogus";
        QTest::newRow("help after -- is data")
            << QStringList{"setting", "set", key, "Nota", "--", "--help"} << 0 << QString() << QString();
        QTest::newRow("value that looks like a flag, after --")
            << QStringList{"setting", "set", key, "Flag", "--", "--encipher"} << 0 << QString() << QString();
        QTest::newRow("no data goes after a get")
            << QStringList{"setting", "get", key, "Nota", "--bogus"} << 2 << QString()
            << "setting get takes a key path and a value name";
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
        if (arguments.value(1) == QLatin1String("set") && exitCode == 0) {
            // Stored as typed, not taken for an option.
            const Result stored = admin({"setting", "get", arguments[2], arguments[3]});
            QCOMPARE(stored.lines().value(0), arguments.last());
        }
    }

private:
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<TestEnv> m_env;
};

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_Admin.moc"
