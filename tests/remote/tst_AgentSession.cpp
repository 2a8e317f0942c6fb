/*
 * Exercises AgentSession against a QTcpServer on the loopback interface that plays the remote
 * agent. initTestCase writes that server's port into the configured agent port, so each session a
 * test opens connects there, and the test takes the other end with accept(). The tests check the
 * usable flag around connecting, the bytes a request puts on the wire and how a reply is parsed.
 * They also check which of connected, replied, closed and failed fire when the peer hangs up, when
 * the session closes itself and when nothing listens.
 */
#include "foundation/config/ConfigStore.h"
#include "remote/AgentSession.h"
#include "remote/RemoteSettings.h"
#include "tests/support/TestEnv.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

// The agent link without a window, against a loopback agent.
class TestAgentSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        // Port 0 lets the system choose a free port; that port is then written where the session
        // reads the agent port.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        DefinirValorString(kKeyOrvane, QString::fromLatin1(kAgentPortValue),
                           QString::number(m_server.serverPort()));
    }

    void requestAndReply()
    {
        AgentSession session;
        QSignalSpy connected(&session, &AgentSession::connected);
        QSignalSpy replied(&session, &AgentSession::replied);
        QSignalSpy closed(&session, &AgentSession::closed);
        session.open(QStringLiteral("127.0.0.1"));
        // A session is not usable until connected has fired.
        QVERIFY(!session.isUsable());
        QTRY_COMPARE(connected.size(), 1);
        QVERIFY(session.isUsable());
        QTcpSocket *peer = accept();
        QVERIFY(peer);

        // The request reaches the peer as kind, name and text joined by '#', passed through
        // agent::encode; Information is written as 2.
        session.send(agent::RequestKind::Information, QStringLiteral("Zé"), QStringLiteral("olá"));
        QTRY_COMPARE(peer->bytesAvailable() > 0, true);
        QCOMPARE(peer->readAll(), agent::encode(QStringLiteral("#2#Zé#olá")));

        // The peer sends a refusal; the session must parse its tag and turn its text into the
        // QString compared below.
        peer->write("#NAO:n\xe3o");
        QTRY_COMPARE(replied.size(), 1);
        const auto reply = replied[0][0].value<agent::Reply>();
        QCOMPARE(int(reply.tag), int(agent::ReplyTag::Refused));
        QCOMPARE(reply.text, QStringLiteral("não"));

        peer->disconnectFromHost();
        QTRY_COMPARE(closed.size(), 1);
        delete peer;
    }

    // Our own close says nothing, and does not silence the link opened after it.
    void quietCloseThenOpenAgain()
    {
        AgentSession session;
        QSignalSpy connected(&session, &AgentSession::connected);
        QSignalSpy replied(&session, &AgentSession::replied);
        QSignalSpy closed(&session, &AgentSession::closed);
        QSignalSpy failed(&session, &AgentSession::failed);
        session.open(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(connected.size(), 1);
        std::unique_ptr<QTcpSocket> first(accept());
        QVERIFY(first);
        session.closeQuietly();
        // The 50 ms wait gives any late closed or failed signal time to arrive before the spies
        // are checked.
        QTest::qWait(50);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(failed.size(), 0);
        first.reset();

        session.open(QStringLiteral("127.0.0.1"));
        // The spy spans both opens, so the second connect brings the count to 2.
        QTRY_COMPARE(connected.size(), 2);
        QTcpSocket *peer = accept();
        QVERIFY(peer);
        // A reply with empty text still reaches replied.
        peer->write("#INF:");
        QTRY_COMPARE(replied.size(), 1);
        peer->disconnectFromHost();
        QTRY_COMPARE(closed.size(), 1);
        delete peer;
    }

    void refusedLinkIsNotUsable()
    {
        // Listening and then closing again yields a port on which nothing listens, so the connect
        // is refused.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        const quint16 port = gone.serverPort();
        gone.close();
        DefinirValorString(kKeyOrvane, QString::fromLatin1(kAgentPortValue), QString::number(port));
        AgentSession session;
        QSignalSpy failed(&session, &AgentSession::failed);
        session.open(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed[0][0].toString().contains(QLatin1String("refused"), Qt::CaseInsensitive));
        QVERIFY(!session.isUsable());
        // The agent port is pointed back at the shared server for any test that runs afterwards.
        DefinirValorString(kKeyOrvane, QString::fromLatin1(kAgentPortValue),
                           QString::number(m_server.serverPort()));
    }

private:
    QTcpSocket *accept()
    {
        // A connection may already be queued; otherwise this waits up to 5 seconds and returns
        // nullptr on timeout.
        if (!m_server.hasPendingConnections() && !m_server.waitForNewConnection(5000))
            return nullptr;
        return m_server.nextPendingConnection();
    }

    // Held for the whole test case, so the agent port written in initTestCase stays in the same
    // environment.
    std::unique_ptr<TestEnv> m_env;
    QTcpServer m_server;
};

QTEST_GUILESS_MAIN(TestAgentSession)
#include "tst_AgentSession.moc"
