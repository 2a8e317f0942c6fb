/*
 * Qt Test cases for the link to the call server. Each case points the stored RDIS settings
 * (Server, Port and MSNs) at a LoopbackPeer listening on a free loopback port, shows the link's
 * state on two labels, and counts notifications and error reports through hooks. The cases call
 * the link's timer slot by hand, so tick counts are exact, and wait for socket events with QTRY.
 * Registering means that the MSN list reaches the peer once the connection is up and a tick has
 * run.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/errors/ReporterClient.h"
#include "telephony/CallServerLink.h"
#include "telephony/CallServerLinkView.h"
#include "tests/support/TestEnv.h"
#include "tests/telephony/LoopbackPeer.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// The peer must receive exactly these bytes, with no separator or terminator added.
const QByteArray kMsns = "253000100,253000101";
const QString kConnected = QStringLiteral("Ligado a ISDN Server");
const QString kDown = QStringLiteral("ERRO: Desligado de ISDN Server");
const QString kNotConfigured = QStringLiteral("Serviço telefónico não configurado");

void setRdis(const QString &name, const QString &value)
{
    // A failed QVERIFY here returns only from this helper, not from the case that called it.
    QVERIFY(WriteRegistryValue(kKeyRdis, name, value));
}

} // namespace

class TestCallServerLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void registersOnceAfterConnecting();
    void missingServerOrPortAttemptsNothing_data();
    void missingServerOrPortAttemptsNothing();
    void shortChunksAreNotNotifications_data();
    void shortChunksAreNotNotifications();
    void peerCloseShowsErrorAndReconnectsOnThirtiethTick();
    void refusedConnectionIsRetried();
    void restartWhileConnectedRegistersAgain();
    void missingMsnsIsReportedOncePerConnection();

private:
    // Restarts the link and waits until the peer holds connection number `index`.
    void connectAndRegister(int index = 0);
    void tickUntilCheck();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<LoopbackPeer> m_peer;
    std::unique_ptr<QLabel> m_caption;
    std::unique_ptr<QLabel> m_link;
    std::unique_ptr<CallServerLink> m_linkCtl;
    QList<QStringList> m_reports;
    int m_notifications = 0;
};

void TestCallServerLink::init()
{
    m_env = std::make_unique<TestEnv>();
    m_peer = std::make_unique<LoopbackPeer>();
    QVERIFY(m_peer->listen());
    setRdis(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    setRdis(QStringLiteral("Port"), QString::number(m_peer->port()));
    setRdis(QStringLiteral("MSNs"), QString::fromLatin1(kMsns));
    m_caption = std::make_unique<QLabel>(QStringLiteral("Desligado de ISDN Server"));
    m_link = std::make_unique<QLabel>(QStringLiteral("Estabelecer ligação"));
    m_linkCtl = std::make_unique<CallServerLink>();
    // showLinkOn ties the caption and link labels to the link. The cases read the labels to see
    // the state the user would see.
    showLinkOn(*m_linkCtl, CallServerLinkView{m_caption.get(), m_link.get()});
    m_notifications = 0;
    m_linkCtl->setNotificationHandler([this] { ++m_notifications; });
    m_reports.clear();
    ReporterClient::setSink([this](const QStringList &args) { m_reports.append(args); });
}

void TestCallServerLink::cleanup()
{
    // The sink goes first so that no lambda capturing this is left in place. The link is destroyed
    // before the peer, and both before the environment variables are restored.
    ReporterClient::setSink({});
    m_linkCtl.reset();
    m_peer.reset();
    m_env.reset();
}

void TestCallServerLink::connectAndRegister(int index)
{
    // Each restart opens a new connection, so connection number index is the (index + 1)th one the
    // peer accepts.
    m_linkCtl->ReStart();
    QTRY_COMPARE(m_peer->connectionCount(), index + 1);
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::ConnectedState);
    // A single tick after connecting is enough to send the MSNs.
    m_linkCtl->Timer1_Timer();
    QTRY_COMPARE(m_peer->received(index), kMsns);
}

void TestCallServerLink::tickUntilCheck()
{
    // Ticks until the counter is one short of kTicksPerCheck. The next tick must then run the
    // check and wrap the counter back to 0.
    while (m_linkCtl->tickCount() < CallServerLink::kTicksPerCheck - 1)
        m_linkCtl->Timer1_Timer();
    m_linkCtl->Timer1_Timer();
    QCOMPARE(m_linkCtl->tickCount(), 0);
}

void TestCallServerLink::registersOnceAfterConnecting()
{
    m_linkCtl->ReStart();
    // Shown as soon as the request is issued, before the connection completes.
    QCOMPARE(m_caption->text(), kConnected);
    QVERIFY(m_link->isHidden());
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(m_peer->connectionCount(), 1);
    // Nothing is sent on connecting alone; registering waits for a tick.
    QVERIFY(m_peer->received(0).isEmpty());

    // Five ticks, yet the peer later holds the MSNs only once, so registering happens once per
    // connection.
    for (int i = 0; i < 5; ++i)
        m_linkCtl->Timer1_Timer();
    QVERIFY(m_linkCtl->registered());
    // Everything sent before the close reaches the peer before it sees the close.
    m_linkCtl->mnDesligar_Click();
    QCOMPARE(m_caption->text(), kDown);
    QVERIFY(!m_link->isHidden());
    QTRY_VERIFY(!m_peer->isOpen(0));
    QCOMPARE(m_peer->received(0), kMsns);
    QVERIFY(m_reports.isEmpty());
}

void TestCallServerLink::missingServerOrPortAttemptsNothing_data()
{
    QTest::addColumn<QString>("emptied");
    QTest::newRow("no server") << QStringLiteral("Server");
    QTest::newRow("no port") << QStringLiteral("Port");
}

void TestCallServerLink::missingServerOrPortAttemptsNothing()
{
    QFETCH(QString, emptied);
    // The value is stored empty rather than removed.
    setRdis(emptied, QString());
    m_linkCtl->ReStart();
    // Said plainly, with the link to try again once it is configured.
    QCOMPARE(m_caption->text(), kNotConfigured);
    QVERIFY(!m_link->isHidden());
    QCOMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::UnconnectedState);
    // The 12-second check tries again with the same empty value.
    tickUntilCheck();
    QCOMPARE(m_caption->text(), kNotConfigured);
    QVERIFY(!m_link->isHidden());
    QCOMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(m_reports.isEmpty());

    // Configured now: the link connects and registers.
    setRdis(emptied,
            emptied == QLatin1String("Port") ? QString::number(m_peer->port()) : QStringLiteral("127.0.0.1"));
    m_linkCtl->ReStart();
    QCOMPARE(m_caption->text(), kConnected);
    QVERIFY(m_link->isHidden());
    // At least one connection, because the exact count does not matter here, only that the link
    // got through.
    QTRY_VERIFY(m_peer->connectionCount() >= 1);
}

void TestCallServerLink::shortChunksAreNotNotifications_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<int>("notifications");
    // The threshold is the chunk's length: 9 bytes give no notification and 10 bytes give one,
    // even when they are all blanks.
    QTest::newRow("9 characters") << QByteArray("RING 1234") << 0;
    QTest::newRow("10 characters") << QByteArray("RING 12345") << 1;
    QTest::newRow("empty-looking 10 bytes") << QByteArray(10, ' ') << 1;
}

void TestCallServerLink::shortChunksAreNotNotifications()
{
    QFETCH(QByteArray, chunk);
    QFETCH(int, notifications);
    connectAndRegister();
    // Connected after the link's own handler, so the spy fires once that has run.
    QSignalSpy arrived(m_linkCtl->Winsock1(), &QTcpSocket::readyRead);
    m_peer->send(0, chunk);
    QVERIFY(arrived.wait());
    // The link read the whole chunk whether it notified or not, so nothing is left waiting on the
    // socket.
    QCOMPARE(m_linkCtl->Winsock1()->bytesAvailable(), 0);
    QCOMPARE(m_notifications, notifications);
}

void TestCallServerLink::peerCloseShowsErrorAndReconnectsOnThirtiethTick()
{
    connectAndRegister();
    // The peer closes its side; the link must show the error without any tick.
    m_peer->connection(0)->disconnectFromHost();
    QTRY_COMPARE(m_caption->text(), kDown);
    QVERIFY(!m_link->isHidden());

    // Ticks before the check leave the socket unconnected and make no new connection. Only the
    // check tick reconnects.
    while (m_linkCtl->tickCount() < CallServerLink::kTicksPerCheck - 1)
        m_linkCtl->Timer1_Timer();
    QCOMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(m_peer->connectionCount(), 1);
    m_linkCtl->Timer1_Timer();
    // The caption shows "connected" as soon as the new attempt is made.
    QCOMPARE(m_caption->text(), kConnected);
    QVERIFY(m_link->isHidden());
    QTRY_COMPARE(m_peer->connectionCount(), 2);
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::ConnectedState);
    m_linkCtl->Timer1_Timer();
    QTRY_COMPARE(m_peer->received(1), kMsns);
    QVERIFY(m_reports.isEmpty());
}

void TestCallServerLink::refusedConnectionIsRetried()
{
    // The stored Port setting names this port, so the peer must listen on it again.
    const quint16 port = m_peer->port();
    m_peer->stopListening();
    m_linkCtl->ReStart();
    // A refused connection ends up unconnected.
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::UnconnectedState);
    // A refused connect has no handler: the caption stays until the next check.
    QCOMPARE(m_caption->text(), kConnected);

    QVERIFY(m_peer->listen(port));
    tickUntilCheck();
    QTRY_COMPARE(m_peer->connectionCount(), 1);
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::ConnectedState);
    m_linkCtl->Timer1_Timer();
    QTRY_COMPARE(m_peer->received(0), kMsns);
}

void TestCallServerLink::restartWhileConnectedRegistersAgain()
{
    connectAndRegister();
    m_linkCtl->ReStart();
    // Restarting drops the old connection before it makes the new one.
    QTRY_VERIFY(!m_peer->isOpen(0));
    QTRY_COMPARE(m_peer->connectionCount(), 2);
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(m_caption->text(), kConnected);
    m_linkCtl->Timer1_Timer();
    QTRY_COMPARE(m_peer->received(1), kMsns);
    // The first connection still holds the MSNs exactly once, so restarting did not send them a
    // second time on it.
    QCOMPARE(m_peer->received(0), kMsns);
}

void TestCallServerLink::missingMsnsIsReportedOncePerConnection()
{
    // Another machine's store: no MSNs value at all.
    QFile::remove(m_env->registryFile());
    setRdis(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    setRdis(QStringLiteral("Port"), QString::number(m_peer->port()));

    m_linkCtl->ReStart();
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::ConnectedState);
    for (int i = 0; i < 5; ++i)
        m_linkCtl->Timer1_Timer();
    // Five ticks without MSNs give one report, not five. Fields 2 and 3 of the report name the
    // form and the method.
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports[0].value(2), QStringLiteral("frmMain"));
    QCOMPARE(m_reports[0].value(3), QStringLiteral("Timer1_Timer"));
    QVERIFY(!m_linkCtl->registered());

    // A new connection starts the count again, so the missing value is reported once more.
    m_linkCtl->ReStart();
    QTRY_COMPARE(m_peer->connectionCount(), 2);
    QTRY_COMPARE(m_linkCtl->Winsock1()->state(), QAbstractSocket::ConnectedState);
    for (int i = 0; i < 5; ++i)
        m_linkCtl->Timer1_Timer();
    QCOMPARE(m_reports.size(), 2);

    // Once the value exists the next tick registers.
    setRdis(QStringLiteral("MSNs"), QString::fromLatin1(kMsns));
    // One tick is enough once the value exists, and it adds no further report.
    m_linkCtl->Timer1_Timer();
    QTRY_COMPARE(m_peer->received(1), kMsns);
    QCOMPARE(m_reports.size(), 2);
}

QTEST_MAIN(TestCallServerLink)
#include "tst_CallServerLink.moc"
