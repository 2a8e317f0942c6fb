/*
 * Runs the report-collector program as a child process on a port it picks itself and checks over
 * loopback TCP that one bad sender or message costs the others nothing. Each test gets a fresh
 * TestEnv and a CollectorProcess that writes the reports it keeps as JSON lines under the
 * environment's root. The collector announces its port on standard error, which start reads before
 * any socket connects. Messages are runs of seven '#'-separated fields, each field closed by '#',
 * and each test compares the stored reports against the fields of the messages sent.
 */
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

using namespace orvane::test;

namespace {

// The two good messages differ in time, user, class, procedure and description, so a report that
// took fields from the wrong message would not compare equal.
const QByteArray kGood1 = "2024-01-02 10:11#ana#App#Mod#frmA#ProcA#Falhou A#";
const QByteArray kGood2 = "2024-01-02 10:12:09#rui#App#Mod#frmB#ProcB#Falhou B#";

// The report-collector program on a loopback port of its own.
class CollectorProcess {
public:
    explicit CollectorProcess(QString out) : m_out(std::move(out)) {}
    // Killing then waiting makes sure the process has ended before the test's folder is removed.
    ~CollectorProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool start(const QStringList &options = {})
    {
        // Standard error is the read channel, so readLine returns the readiness line the collector
        // prints there.
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(
            TestEnv::binaryPath(QStringLiteral("bin/report-collector")),
            QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), m_out} +
                options);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(10000))
            return false;
        const QByteArray ready = m_process.readLine().trimmed();
        if (!ready.startsWith("listening on "))
            return false;
        // The port follows the 13-character prefix "listening on ", so "listening on 40123" gives
        // 40123; text that is not a number yields 0.
        m_port = quint16(ready.mid(13).toUInt());
        return true;
    }

    quint16 port() const { return m_port; }

    // What it logged since it was ready.
    QString log()
    {
        // Accumulated across calls because readAllStandardError consumes what it returns; the
        // readiness line read by start is not part of it.
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }

    // The fields of each report it kept, in order.
    QList<QStringList> reports() const
    {
        QFile f(m_out);
        QList<QStringList> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // Each non-empty line is one JSON object; a missing key or an unreadable line gives empty
        // strings, so the comparison fails rather than skipping the report.
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QStringList fields;
            // The same order as the fields of a sent message, so each entry compares directly with
            // fieldsOf.
            for (const char *name :
                 {"time", "user", "application", "module", "class", "procedure", "description"})
                fields << o.value(QLatin1String(name)).toString();
            out << fields;
        }
        return out;
    }

private:
    QString m_out;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_log;
};

// Splitting on '#' leaves an empty string after the final '#', which is dropped, so kGood1 gives
// exactly its seven fields.
QStringList fieldsOf(const QByteArray &message)
{
    QStringList fields = QString::fromLatin1(message).split(QLatin1Char('#'));
    fields.removeLast();
    return fields;
}

} // namespace

// The collection server stand-in: what one sender does must not cost the others.
class TestCollector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void oversizedMessageDropsThatConnectionOnly();
    void idleConnectionIsDropped();
    void wrongFieldCountIsSkipped_data();
    void wrongFieldCountIsSkipped();

private:
    bool connectTo(QTcpSocket &socket) const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<CollectorProcess> m_collector;
};

void TestCollector::init()
{
    m_env = std::make_unique<TestEnv>();
    // The output file lies under the environment's root, which is why cleanup resets the collector
    // before the environment.
    m_collector = std::make_unique<CollectorProcess>(m_env->root() + QStringLiteral("/received.jsonl"));
}

void TestCollector::cleanup()
{
    m_collector.reset();
    m_env.reset();
}

// Uses the port read in start, so start must have succeeded first.
bool TestCollector::connectTo(QTcpSocket &socket) const
{
    socket.connectToHost(QHostAddress::LocalHost, m_collector->port());
    return socket.waitForConnected(10000);
}

void TestCollector::oversizedMessageDropsThatConnectionOnly()
{
    QVERIFY(m_collector->start());
    QTcpSocket other, flood;
    QVERIFY(connectTo(other));
    QVERIFY(connectTo(flood));

    // Two MiB with no separator never completes a field; the collector has up to 20 s to close
    // that connection.
    flood.write(QByteArray(2 * 1024 * 1024, 'x')); // no "#" at all
    QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QAbstractSocket::UnconnectedState, 20000);
    QTRY_VERIFY(m_collector->log().contains(QLatin1String("dropped")));

    // Sent on a connection opened before the flood, showing that an existing client is still
    // served.
    other.write(kGood1);
    other.disconnectFromHost();
    QTRY_COMPARE(m_collector->reports(), QList<QStringList>{fieldsOf(kGood1)});
}

void TestCollector::idleConnectionIsDropped()
{
    QVERIFY(m_collector->start({QStringLiteral("--idle-timeout"), QStringLiteral("1")}));
    QTcpSocket stalled;
    QVERIFY(connectTo(stalled));
    // Only two fields, so the connection stays mid-message until the idle timeout closes it.
    stalled.write("2024-01-02 10:11#ana#");
    QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), QAbstractSocket::UnconnectedState, 20000);
    QVERIFY(m_collector->log().contains(QLatin1String("idle")));

    // A new connection after the drop must still be served.
    QTcpSocket other;
    QVERIFY(connectTo(other));
    other.write(kGood1);
    QTRY_COMPARE(m_collector->reports(), QList<QStringList>{fieldsOf(kGood1)});
}

void TestCollector::wrongFieldCountIsSkipped_data()
{
    QTest::addColumn<QByteArray>("bad");
    // The first row splits into eight fields and the second into nine, so neither makes a report
    // of seven.
    QTest::newRow("\"#\" in the description")
        << QByteArray("2024-01-02 10:10#ana#App#Mod#frm#Proc#Erro #5 aqui#");
    QTest::newRow("\"#\" twice in the procedure")
        << QByteArray("2024-01-02 10:10#ana#App#Mod#frm#Proc#1#2#Erro#");
}

void TestCollector::wrongFieldCountIsSkipped()
{
    QFETCH(QByteArray, bad);
    QVERIFY(m_collector->start());
    QTcpSocket sender;
    QVERIFY(connectTo(sender));
    // All four messages travel back to back on one connection; the expected reports are the three
    // good ones in order, with the bad one absent and logged as skipped.
    sender.write(kGood1 + bad + kGood2 + kGood1);
    sender.disconnectFromHost();

    // The messages after it keep their own fields.
    QTRY_COMPARE(m_collector->reports(),
                 (QList<QStringList>{fieldsOf(kGood1), fieldsOf(kGood2), fieldsOf(kGood1)}));
    QTRY_VERIFY(m_collector->log().contains(QLatin1String("skipped")));
}

QTEST_GUILESS_MAIN(TestCollector)
#include "tst_Collector.moc"
