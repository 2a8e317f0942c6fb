/*
 * Runs the admin tool's check command on a fresh demo environment, made in init and released in
 * cleanup. On an intact install it expects only ok lines. After one kind of damage to a database,
 * the cipher key file or the settings shadow file, it expects exactly one FAULT line and the rest
 * of the report still written. It also drives the plain sqlite3 shell with and without the
 * extension to show which one can read and dump the database files.
 */
#include "foundation/config/TextCipher.h"
#include "foundation/db/SqliteFileCheck.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/admin/AdminRun.h"

#include <QFile>
#include <QTest>

using orvane::test::admin;
using orvane::test::RunResult;
using orvane::test::sqliteShell;
using orvane::test::TestEnv;

// orvane-admin check, and the standard sqlite3 shell reading our files with the extension.
class TestCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // Path of a named database file in the environment's data folder.
    QString dataFile(const char *name) const
    {
        return m_env->appData() + QStringLiteral("/Nextrel Software/Data/") + QLatin1String(name);
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        const RunResult r = admin({QStringLiteral("init"), QStringLiteral("--demo")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }

    void cleanup() { m_env.reset(); }

    // Every output line must start with "ok: ", and the report must give both integrity results,
    // Licserver.db's current schema version and a key file line.
    void demoIsHealthy()
    {
        const RunResult r = admin({QStringLiteral("check")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        for (const QString &line : r.lines())
            QVERIFY2(line.startsWith(QLatin1String("ok: ")), qPrintable(line));
        // The integrity check orders the collated indexes by our collation: it must run it.
        const QString version =
            QStringLiteral("Licserver.db: schema version %1").arg(orvane::kSqliteSchemaVersion);
        for (const QString &expected :
             {QStringLiteral("Nextrel.db: integrity ok"), QStringLiteral("Licserver.db: integrity ok"),
              version, QStringLiteral("key file")})
            QVERIFY2(r.out.contains(expected), qPrintable(r.out));
    }

    // Each row gives the file to change, SQL that breaks one rule in it, and text the single fault
    // line must contain; 9999 is used as an id neither table holds in the demo data.
    void findsEachFault_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("finding");
        QTest::newRow("journal row of no request")
            << "Licserver.db"
            << QByteArray("INSERT INTO tbAssist_Details (assist_id, duracao) VALUES (9999, 5);")
            << "1 journal rows without a request";
        QTest::newRow("request of no customer")
            << "Licserver.db" << QByteArray("UPDATE tbAssist SET cliente_main_id = 9999 WHERE assist_id = 2;")
            << "1 requests without a customer";
        QTest::newRow("total apart from its journal")
            << "Licserver.db"
            << QByteArray("UPDATE tbAssist SET duracao = coalesce(duracao, 0) + 7 WHERE assist_id = 2;")
            << "1 requests whose total differs";
        QTest::newRow("counter in nobody's list")
            << "Licserver.db"
            << QByteArray("UPDATE tbAssist SET activo = 1, activo_user = 'ninguem' WHERE assist_id = 2;")
            << "1 open counters in no technician's work list";
        QTest::newRow("earlier schema") << "Nextrel.db" << QByteArray("PRAGMA user_version = 1;")
                                        << QStringLiteral("Nextrel.db: schema version 1, this build needs %1")
                                               .arg(orvane::kSqliteSchemaVersion);
    }

    // The shell change must succeed first; then check must exit 1 with exactly one FAULT line that
    // starts with that file's name and contains the finding.
    void findsEachFault()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, sql);
        QFETCH(QString, finding);
        const RunResult changed = sqliteShell(dataFile(qPrintable(file)), sql);
        QVERIFY2(changed.exitCode == 0, qPrintable(changed.err));
        const RunResult r = admin({QStringLiteral("check")});
        QCOMPARE(r.exitCode, 1);
        const QStringList faults = r.lines().filter(QStringLiteral("FAULT: "));
        QVERIFY2(faults.size() == 1 && faults.first().startsWith(QStringLiteral("FAULT: ") + file) &&
                     faults.first().contains(finding),
                 qPrintable(r.out));
        // One fault does not hide the rest of the report.
        QVERIFY2(r.out.contains(QLatin1String("ok: Nextrel.db: integrity ok")), qPrintable(r.out));
    }

    void findsKeyAndSettingsFaults_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("finding");
        QTest::newRow("key file missing") << "remove key"
                                          << "does not exist";
        QTest::newRow("key file cut short") << "cut key"
                                            << "is damaged";
        QTest::newRow("secret made with an earlier key") << "new key"
                                                         << "cannot read: ";
        QTest::newRow("settings file with NUL bytes") << "nul settings"
                                                      << "holds NUL bytes";
    }

    // Stores an enciphered Password setting, with s3cret given on stdin, so that the key faults
    // have a secret to fail on, then applies one kind of damage.
    void findsKeyAndSettingsFaults()
    {
        QFETCH(QString, damage);
        QFETCH(QString, finding);
        const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");
        QCOMPARE(admin({"setting", "set", key, "Password", "--encipher"}, "s3cret\n").exitCode, 0);
        const QString keyFile = orvane::CipherKeyFile();
        if (damage == QLatin1String("remove key")) {
            QVERIFY(QFile::remove(keyFile));
        } else if (damage == QLatin1String("cut key")) {
            // Keeps the key file but cuts it to 16 bytes, which check must report as damaged.
            QVERIFY(QFile::resize(keyFile, 16));
        } else if (damage == QLatin1String("new key")) {
            // A newly created key cannot read the secret stored with the old one, and the fault
            // must name the setting's key path and value name.
            QVERIFY(QFile::remove(keyFile));
            QCOMPARE(admin({"key", "create"}).exitCode, 0);
        } else {
            QFile shadow(m_env->appData() + QStringLiteral("/Nextrel Software/RegShadow.db"));
            QVERIFY(shadow.open(QIODevice::Append));
            // Appends 8 NUL bytes to the settings shadow file.
            shadow.write(QByteArray(8, '\0'));
        }
        const RunResult r = admin({QStringLiteral("check")});
        QCOMPARE(r.exitCode, 1);
        const QStringList faults = r.lines().filter(QStringLiteral("FAULT: "));
        QVERIFY2(faults.size() == 1 && faults.first().contains(finding), qPrintable(r.out));
        if (damage == QLatin1String("new key"))
            QVERIFY2(faults.first().contains(key + QStringLiteral(":Password")), qPrintable(r.out));
    }

    // Without the extension the shell cannot even check the files.
    void sqliteShellReadsOurFiles()
    {
        const QString lic = dataFile("Licserver.db");
        // The false argument runs the shell without the extension, and its integrity check must
        // not report ok.
        const RunResult alone = sqliteShell(lic, "PRAGMA integrity_check;", false);
        QVERIFY2(!alone.out.startsWith(QLatin1String("ok")), qPrintable(alone.out));

        // With the extension, the integrity check must print ok and the lookup of 'TECNICO  ' must
        // count exactly one user.
        RunResult r = sqliteShell(lic, "PRAGMA integrity_check;\n"
                                       "SELECT COUNT(*) FROM tbUsers WHERE username = 'TECNICO  ';");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.lines(), (QStringList{QStringLiteral("ok"), QStringLiteral("1")}));
        QCOMPARE(sqliteShell(dataFile("Nextrel.db"), "PRAGMA integrity_check;").lines(),
                 QStringList{QStringLiteral("ok")});

        // A full dump must succeed, include the tbAssist schema and data, and reach its closing
        // COMMIT.
        r = sqliteShell(lic, ".dump");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QLatin1String("CREATE TABLE tbAssist (")));
        QVERIFY(r.out.contains(QLatin1String("INSERT INTO tbAssist VALUES(1,")));
        QVERIFY(r.out.trimmed().endsWith(QLatin1String("COMMIT;")));
    }
};

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_Check.moc"
