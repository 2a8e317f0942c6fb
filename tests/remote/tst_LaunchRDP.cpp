#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The launcher as a program: what it refuses and what it says without FreeRDP. The
// hand-over to FreeRDP itself is exercised from the terminal launch.
class TestLaunchRDP : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void run_data();
    void run();
};

void TestLaunchRDP::run_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    QTest::newRow("help tells where the password goes")
        << QStringList{"--help"} << 0 << QStringLiteral("read from standard input") << QString();
    QTest::newRow("too few arguments")
        << QStringList{"10.0.0.1", "3389"} << 2 << QString() << QStringLiteral("expected 8 arguments");
    // A password in the argument list is readable by everyone: refused, not used.
    QTest::newRow("password in its position")
        << QStringList{"10.0.0.1", "3389", "ana", "EMPRESA", "segredo", "1", "0", "0"} << 2 << QString()
        << QStringLiteral("give the password on standard input");
    // A user name that looks like an option is still a user name, and FreeRDP is missing.
    QTest::newRow("no FreeRDP") << QStringList{"10.0.0.1", "3389", "--help", "EMPRESA", "", "1", "0", "0"}
                                << 127 << QString() << QStringLiteral("freerdp2-x11");
}

void TestLaunchRDP::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);

    QTemporaryDir emptyPath;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), emptyPath.path());
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ORVANE_BINARY_DIR") + QStringLiteral("/bin/LaunchRDP"), arguments);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(stdoutHas));
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(stderrHas));
}

QTEST_GUILESS_MAIN(TestLaunchRDP)
#include "tst_LaunchRDP.moc"
