/*
 * Runs the call-server simulator binary as a child process on loopback and checks what it logs,
 * what it sends to connected workstations, what it writes to the database and settings, and how it
 * rejects bad options. Each test gets a fresh environment, database and QProcess from init, and
 * cleanup kills a still-running simulator before the database and environment are reset. start
 * passes --port 0 ahead of any test arguments and reads the port from the simulator's first
 * standard-error line. Callers therefore select standard error as the read channel before start
 * and switch back to standard output afterwards to read the log.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/db/Connection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <sys/resource.h>

using namespace orvane;
using namespace orvane::test;

// The call-server simulator as a real process on loopback, with a real database.
class TestCallServerSim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void logsRegistrationAndAnnouncesCalls();
    void configureWritesTheLinkSettings();
    void receivedBytesAreEscaped();
    void outOfDescriptorsWaitsForOne();
    void numericOptionsInRange_data();
    void numericOptionsInRange();

private:
    // Returns the port parsed from the text "listening on N", or 0 when the process does not start
    // or no such text arrives; every caller treats 0 as failure.
    quint16 start(const QStringList &arguments);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QProcess> m_sim;
};

void TestCallServerSim::init()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env);
    m_sim = std::make_unique<QProcess>();
}

void TestCallServerSim::cleanup()
{
    // Killed and reaped first, so the child does not outlive the database and environment it was
    // started against.
    if (m_sim->state() != QProcess::NotRunning) {
        m_sim->kill();
        m_sim->waitForFinished();
    }
    m_sim.reset();
    m_db.reset();
    m_env.reset();
}

quint16 TestCallServerSim::start(const QStringList &arguments)
{
    // --port 0 comes before the test's own arguments; for example start({}) runs the simulator
    // with just "--port 0".
    m_sim->start(TestEnv::binaryPath(QStringLiteral("bin/callserver-sim")),
                 QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!m_sim->waitForStarted())
        return 0;
    QByteArray err;
    // waitForReadyRead waits on the current read channel, which is why callers select standard
    // error first. Reading stops at the first newline or after 10 seconds with no new data, and
    // the next line collects anything left.
    while (!err.contains('\n') && m_sim->waitForReadyRead(10000))
        err += m_sim->readAllStandardError();
    err += m_sim->readAllStandardError();
    const QByteArray prefix = "listening on ";
    const qsizetype at = err.indexOf(prefix);
    // Example: "listening on 40123\n" leaves "40123" after trimming, giving port 40123. A missing
    // prefix, or text that is not a number, gives 0.
    return at < 0 ? 0 : quint16(err.mid(at + prefix.size()).trimmed().toUInt());
}

void TestCallServerSim::logsRegistrationAndAnnouncesCalls()
{
    m_sim->setReadChannel(QProcess::StandardError);
    const quint16 port = start({});
    QVERIFY(port != 0);
    m_sim->setReadChannel(QProcess::StandardOutput);

    QTcpSocket workstation;
    workstation.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(workstation.waitForConnected(10000));
    // The workstation registers by sending its number with no line end; the log must then show
    // that number quoted.
    workstation.write("253000100");
    workstation.flush();
    QByteArray log;
    // Each retry appends the new output, so a line split across reads still matches. The
    // accumulated log is the failure message.
    QTRY_VERIFY2((log += m_sim->readAllStandardOutput()).contains("registered \"253000100\""),
                 log.constData());

    // An apostrophe in a number must reach the table as typed.
    m_sim->write("call 91'2 253000100\n");
    // Commands go to the simulator's standard input. This one announces a call from 91'2 to the
    // registered number, which must both reach the workstation and be stored.
    QVERIFY(m_sim->waitForBytesWritten(10000));
    QByteArray notification;
    while (!notification.contains('\n') && workstation.waitForReadyRead(10000))
        notification += workstation.readAll();
    // At least 10 bytes must reach the workstation before a newline arrives or 10 seconds pass in
    // silence; on failure the whole simulator log is shown.
    QVERIFY2(notification.size() >= 10, QByteArray(log + m_sim->readAllStandardOutput()).constData());

    Connection db;
    db.open(m_db->mainString());
    Recordset rs = db.execute(QStringLiteral("SELECT call_from, call_to, data FROM tbRDIS_Server"));
    // Exactly one row must exist, holding both numbers as typed and today's date.
    QVERIFY(!rs.eof());
    QCOMPARE(rs.field(QStringLiteral("call_from")).toString(), QStringLiteral("91'2"));
    QCOMPARE(rs.field(QStringLiteral("call_to")).toString(), QStringLiteral("253000100"));
    QCOMPARE(rs.field(QStringLiteral("data")).toDateTime().date(), QDate::currentDate());
    rs.moveNext();
    QVERIFY(rs.eof());
    rs.close();
}

void TestCallServerSim::configureWritesTheLinkSettings()
{
    m_sim->setReadChannel(QProcess::StandardError);
    const quint16 port =
        start({QStringLiteral("--configure"), QStringLiteral("--msns"), QStringLiteral("253000199")});
    QVERIFY(port != 0);
    // The simulator's --configure writes land in the settings this test process reads, so the
    // stored port must equal the one parsed from its log.
    QCOMPARE(ObterValorString(kKeyRdis, QStringLiteral("Server"), std::nullopt), QStringLiteral("127.0.0.1"));
    QCOMPARE(ObterValorString(kKeyRdis, QStringLiteral("Port"), std::nullopt), QString::number(port));
    QCOMPARE(ObterValorString(kKeyRdis, QStringLiteral("MSNs"), std::nullopt), QStringLiteral("253000199"));
}

void TestCallServerSim::receivedBytesAreEscaped()
{
    m_sim->setReadChannel(QProcess::StandardError);
    const quint16 port = start({});
    QVERIFY(port != 0);
    m_sim->setReadChannel(QProcess::StandardOutput);

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(10000));
    // Clear the screen, ring, retitle the window, and a byte outside ASCII.
    peer.write("\x1b[2J\a\x1b]0;owned\x07\"\\\xe9\r\n");
    peer.flush();
    QByteArray log;
    QTRY_VERIFY2((log += m_sim->readAllStandardOutput()).contains("registered"), log.constData());
    QTRY_VERIFY2(log.contains('\n'), log.constData());
    // Control bytes, including CR and LF, and the non-ASCII byte appear as \x plus two hex digits.
    // Quote and backslash each get a leading backslash. All of it sits inside one quoted value
    // that ends the line.
    QVERIFY2(log.contains("registered \"\\x1b[2J\\x07\\x1b]0;owned\\x07\\\"\\\\\\xe9\\x0d\\x0a\"\n"),
             log.constData());
    // Every byte of the log other than the line end must be printable ASCII, so no received byte
    // reaches the terminal raw.
    for (const char c : log)
        QVERIFY2(c == '\n' || (c >= 0x20 && c < 0x7f), log.constData());
}

void TestCallServerSim::outOfDescriptorsWaitsForOne()
{
    // Room for the program itself and a handful of workstations only.
    m_sim->setChildProcessModifier([] {
        const rlimit few{24, 24};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    m_sim->setReadChannel(QProcess::StandardError);
    const quint16 port = start({});
    QVERIFY(port != 0);
    m_sim->setReadChannel(QProcess::StandardOutput);

    std::vector<std::unique_ptr<QTcpSocket>> peers;
    QByteArray log;
    // Up to 30 workstations connect one at a time, stopping as soon as the log reports the
    // refusal. Each sends a name such as "peer0", then waits 50 ms for the simulator to react.
    for (int i = 0; i < 30 && !log.contains("not accepting workstations"); ++i) {
        auto peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(peer->waitForConnected(10000)); // the kernel completes it even when not accepted
        peer->write(QByteArray("peer") + QByteArray::number(i));
        peer->flush();
        peers.push_back(std::move(peer));
        QTest::qWait(50);
        log += m_sim->readAllStandardOutput();
    }
    QVERIFY2(log.contains("not accepting workstations until one is free"), log.constData());

    // One more waits in the kernel's queue, and the simulator waits quietly rather than
    // trying to accept it over and over.
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(waiting.waitForConnected(10000));
    waiting.write("waiting");
    waiting.flush();
    // Reads the simulator's user plus system CPU time, in clock ticks, from /proc/<pid>/stat;
    // returns -1 when the file cannot be opened.
    const auto cpuTicks = [pid = m_sim->processId()] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1LL;
        // Splitting after the ')' that closes the command name avoids any spaces inside that name.
        // The remaining text starts with a space, so index 0 is empty, index 1 is the state, and
        // indexes 12 and 13 are utime and stime.
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
        return fields.value(12).toLongLong() + fields.value(13).toLongLong();
    };
    const qlonglong before = cpuTicks();
    QTest::qWait(2000);
    // Fewer than 20 ticks across the 2-second wait means the simulator is not spinning on the
    // queued connection.
    QVERIFY2(cpuTicks() - before < 20, "busy while out of descriptors");
    // The queued workstation must not be registered while descriptors are short.
    QVERIFY(!(log += m_sim->readAllStandardOutput()).contains("registered \"waiting\""));

    // One leaves: the waiting one gets its place.
    peers.front()->disconnectFromHost();
    // Closing the first peer frees a descriptor. Within 10 seconds the waiting peer must be
    // registered and the log must say accepting has resumed.
    QTRY_VERIFY2_WITH_TIMEOUT((log += m_sim->readAllStandardOutput()).contains("registered \"waiting\""),
                              log.constData(), 10000);
    QVERIFY(log.contains("accepting workstations again"));
}

void TestCallServerSim::numericOptionsInRange_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    // 3000000 seconds is 3,000,000,000 ms, past the 2,147,483,647 that a signed 32-bit count
    // holds. 86401 is one second more than a day given in seconds.
    QTest::newRow("every: milliseconds would overflow")
        << QStringList{"--every", "3000000"} << QByteArray("--every");
    QTest::newRow("every: past a day") << QStringList{"--every", "86401"} << QByteArray("--every");
    QTest::newRow("every: zero") << QStringList{"--every", "0"} << QByteArray("--every");
    QTest::newRow("every: negative") << QStringList{"--every", "-5"} << QByteArray("--every");
    QTest::newRow("every: not a number") << QStringList{"--every", "10s"} << QByteArray("--every");
    // 65536 is one past the largest TCP port and -1 is below zero; these rows expect the text "bad
    // port" rather than the option name.
    QTest::newRow("port: too large") << QStringList{"--port", "65536"} << QByteArray("bad port");
    QTest::newRow("port: negative") << QStringList{"--port", "-1"} << QByteArray("bad port");
}

void TestCallServerSim::numericOptionsInRange()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    // Started directly, without start()'s --port 0, so the row's own arguments alone decide the
    // outcome; no port is read.
    m_sim->start(TestEnv::binaryPath(QStringLiteral("bin/callserver-sim")), arguments);
    QVERIFY(m_sim->waitForStarted());
    // Stdin is closed at once. If the options were accepted and the simulator kept running, the
    // 10-second wait fails the row.
    m_sim->closeWriteChannel();
    QVERIFY(m_sim->waitForFinished(10000));
    // Exit code 2 marks a rejected option, and standard error must contain the row's message.
    QCOMPARE(m_sim->exitCode(), 2);
    QVERIFY(m_sim->readAllStandardError().contains(message));
}

QTEST_MAIN(TestCallServerSim)
#include "tst_CallServerSim.moc"
