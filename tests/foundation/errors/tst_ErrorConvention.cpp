/*
 * Tests the error convention that guarded applies to a Procedure body. Most cases install a
 * capture function with ReporterClient::setSink, run a body that throws, clear the sink, then
 * check how many reports arrived and what their five fields held. The rule table pins which error
 * numbers and descriptions each ReportRule silences. Other cases check that a throw ends the body
 * with one report, that busy cursors are unwound before reporting, that standard exceptions are
 * reported too, and that the client copes with no session bus and reaches a real reporter process.
 */
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

class TestErrorConvention : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void moduleText();
    void oneReportPerFailingProcedure();
    void cursorRestoredOnFailure();
    void otherExceptionsAreCaught();
    void noReporterOnBusIsQuiet();
    void clientReachesReporterOnBus();
};

void TestErrorConvention::rules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("reported");

    // Rules travel through the data table as int and are cast back with ReportRule(rule) in
    // rules().
    const int filtered = int(ReportRule::Filtered), plain = int(ReportRule::Plain),
              ign364 = int(ReportRule::PlainIgnore364), notClosed = int(ReportRule::NotClosed);
    // From these rows, Filtered silences 3709 and blank or whitespace descriptions, Plain reports
    // both, PlainIgnore364 silences only 364, NotClosed silences 3709 yet reports blanks, and
    // number 0 is silent under Filtered and Plain.
    QTest::newRow("filtered: 3709 silent") << filtered << 3709 << "closed" << false;
    QTest::newRow("filtered: blank description silent") << filtered << 5 << "   " << false;
    QTest::newRow("filtered: ordinary error") << filtered << 5 << "boom" << true;
    QTest::newRow("filtered: number 0") << filtered << 0 << "boom" << false;
    QTest::newRow("plain: 3709 reported") << plain << 3709 << "closed" << true;
    QTest::newRow("plain: blank description reported") << plain << 5 << "" << true;
    QTest::newRow("plain: number 0") << plain << 0 << "x" << false;
    QTest::newRow("novo: 364 silent") << ign364 << 364 << "unloaded" << false;
    QTest::newRow("novo: 3709 reported") << ign364 << 3709 << "closed" << true;
    QTest::newRow("guard: 3709 silent") << notClosed << 3709 << "closed" << false;
    QTest::newRow("guard: blank reported") << notClosed << 9 << " " << true;
}

void TestErrorConvention::rules()
{
    QFETCH(int, rule);
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(bool, reported);

    QList<QStringList> got;
    // The sink replaces delivery over the bus; it captures got by reference, so it must be cleared
    // before this function returns.
    ReporterClient::setSink([&](const QStringList &args) { got << args; });
    Procedure p{QStringLiteral("frmMain"), QStringLiteral("Fill_Assist"), ReportRule(rule)};
    const bool completed = guarded(p, [&] { throw OrvaneError(number, description); });
    ReporterClient::setSink({});

    QVERIFY(!completed);
    QCOMPARE(got.size(), reported ? 1 : 0);
    if (reported) {
        // The first two fields are not checked here; the bus test shows them as OrvaneManager.
        QCOMPARE(got[0].size(), 5);
        QCOMPARE(got[0][2], QStringLiteral("frmMain"));
        QCOMPARE(got[0][3], QStringLiteral("Fill_Assist"));
        QCOMPARE(got[0][4], description);
    }
}

void TestErrorConvention::moduleText()
{
    QStringList got;
    ReporterClient::setSink([&](const QStringList &args) { got = args; });
    // NumberAndDescription makes the fifth field "Error Number = 53 | Description = File not
    // found" instead of the bare description.
    Procedure p{QStringLiteral("modRegistry"), QStringLiteral("ObterValorString"), ReportRule::Filtered,
                ReportText::NumberAndDescription};
    guarded(p, [] { throw OrvaneError(53, QStringLiteral("File not found")); });
    ReporterClient::setSink({});
    QCOMPARE(got.value(4), QStringLiteral("Error Number = 53 | Description = File not found"));
    QVERIFY(got.value(4).startsWith(QStringLiteral("Error Number = ")));
}

void TestErrorConvention::oneReportPerFailingProcedure()
{
    int reports = 0;
    ReporterClient::setSink([&](const QStringList &) { ++reports; });
    int reached = 0;
    // The throw leaves the body at once, so reached stays 1 and exactly one report is sent.
    guarded({QStringLiteral("frmMain"), QStringLiteral("X")}, [&] {
        ++reached;
        throw OrvaneError(5, QStringLiteral("first"));
        ++reached; // never runs: the rest of the procedure is left
    });
    ReporterClient::setSink({});
    QCOMPARE(reports, 1);
    QCOMPARE(reached, 1);
}

void TestErrorConvention::cursorRestoredOnFailure()
{
    ScriptedUi ui;
    int depthWhenReported = -1;
    // Recording the depth inside the sink shows whether cursors were released before the report,
    // not just by the end.
    ReporterClient::setSink([&](const QStringList &) { depthWhenReported = ui.busyDepth; });
    Procedure p{QStringLiteral("frmMain"), QStringLiteral("ConnectLicServer"), ReportRule::Filtered};
    // With busy set, guarded holds one level itself, so the nested BusyCursor raises the depth to
    // 2.
    p.busy = true;
    guarded(p, [&] {
        BusyCursor inner; // a nested hourglass set inside the body
        QCOMPARE(ui.busyDepth, 2);
        throw OrvaneError(5, QStringLiteral("boom"));
    });
    ReporterClient::setSink({});
    QCOMPARE(ui.busyDepth, 0);
    QCOMPARE(depthWhenReported, 0);
    QVERIFY(ui.busyMaxDepth >= 2);
}

void TestErrorConvention::otherExceptionsAreCaught()
{
    QStringList got;
    ReporterClient::setSink([&](const QStringList &args) { got = args; });
    // guarded returns false for both standard exceptions; got keeps only the last report, the
    // bad_alloc one.
    QVERIFY(!guarded({QStringLiteral("frmMain"), QStringLiteral("Y")}, [] { throw std::runtime_error("bad"); }));
    QVERIFY(!guarded({QStringLiteral("frmMain"), QStringLiteral("Y")}, [] { throw std::bad_alloc(); }));
    ReporterClient::setSink({});
    QCOMPARE(got.value(4), QStringLiteral("Out of memory"));
}

void TestErrorConvention::noReporterOnBusIsQuiet()
{
    // Run without a session bus (ctest's foundation_errors_nobus): the call must come
    // back at once and leave the program running.
    if (QDBusConnection::sessionBus().isConnected())
        QSKIP("runs in foundation_errors_nobus, where no session bus exists");
    QElapsedTimer t;
    t.start();
    // With no bus, report returns false, and the timer bound shows neither call waited out a long
    // timeout.
    QVERIFY(!ReporterClient::report(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                    QStringLiteral("d"), QStringLiteral("e")));
    QVERIFY(!guarded({QStringLiteral("frmMain"), QStringLiteral("Z")},
                     [] { throw OrvaneError(5, QStringLiteral("still quiet")); }));
    QVERIFY(t.elapsed() < 20000);
}

void TestErrorConvention::clientReachesReporterOnBus()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("reports.txt"));
    QProcess fake;
    // The count 1 makes fake_reporter quit after its first Report call.
    fake.start(QString::fromLocal8Bit(qgetenv("ORVANE_BINARY_DIR")) + QStringLiteral("/tests/fake_reporter"),
               {log, QStringLiteral("1")});
    QVERIFY(fake.waitForStarted());
    QDBusConnectionInterface *iface = QDBusConnection::sessionBus().interface();
    // Reporting before the service name is registered would send the call to no one, so this waits
    // up to 10 seconds first.
    QTRY_VERIFY_WITH_TIMEOUT(iface->isServiceRegistered(QString::fromLatin1(ReporterClient::kService)), 10000);

    Procedure p{QStringLiteral("frmMain"), QStringLiteral("Fill_Assist"), ReportRule::Plain};
    // No sink is set here, so the report goes over the bus, and Plain does not silence 3709.
    guarded(p, [] { throw OrvaneError(3709, QStringLiteral("A ligação está fechada")); });

    // The fake quits only after logging one report, so finishing proves the call arrived.
    QVERIFY(fake.waitForFinished(10000));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(f.readAll()).trimmed();
    QCOMPARE(line, QStringLiteral("OrvaneManager|OrvaneManager|frmMain|Fill_Assist|A ligação está fechada"));
}

QTEST_GUILESS_MAIN(TestErrorConvention)
#include "tst_ErrorConvention.moc"
