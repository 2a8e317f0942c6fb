#include "foundation/config/ConfigStore.h"
#include "foundation/db/Connection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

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

private:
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
    m_sim->start(TestEnv::binaryPath(QStringLiteral("bin/callserver-sim")),
                 QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!m_sim->waitForStarted())
        return 0;
    QByteArray err;
    while (!err.contains('\n') && m_sim->waitForReadyRead(10000))
        err += m_sim->readAllStandardError();
    err += m_sim->readAllStandardError();
    const QByteArray prefix = "listening on ";
    const qsizetype at = err.indexOf(prefix);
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
    workstation.write("253000100");
    workstation.flush();
    QByteArray log;
    QTRY_VERIFY2((log += m_sim->readAllStandardOutput()).contains("registered \"253000100\""),
                 log.constData());

    // An apostrophe in a number must reach the table as typed.
    m_sim->write("call 91'2 253000100\n");
    QVERIFY(m_sim->waitForBytesWritten(10000));
    QByteArray notification;
    while (!notification.contains('\n') && workstation.waitForReadyRead(10000))
        notification += workstation.readAll();
    QVERIFY2(notification.size() >= 10, QByteArray(log + m_sim->readAllStandardOutput()).constData());

    Connection db;
    db.open(m_db->mainString());
    Recordset rs = db.execute(QStringLiteral("SELECT call_from, call_to, data FROM tbRDIS_Server"));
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
    QCOMPARE(ObterValorString(kKeyRdis, QStringLiteral("Server"), std::nullopt), QStringLiteral("127.0.0.1"));
    QCOMPARE(ObterValorString(kKeyRdis, QStringLiteral("Port"), std::nullopt), QString::number(port));
    QCOMPARE(ObterValorString(kKeyRdis, QStringLiteral("MSNs"), std::nullopt), QStringLiteral("253000199"));
}

QTEST_MAIN(TestCallServerSim)
#include "tst_CallServerSim.moc"
