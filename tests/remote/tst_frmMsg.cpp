#include "foundation/config/ConfigStore.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"
#include "remote/AgentProtocol.h"
#include "remote/AgentSession.h"
#include "remote/Install.h"
#include "remote/RemoteSettings.h"
#include "remote/frmMsg.h"
#include "tests/remote/FakeEditor.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Ana (user 1) has a client row with an address and Bruno (user 2) has none, which
// noAddressOnRecord relies on. 'semnome' has a NULL name, so the sender falls back to a default
// name.
const QString kFixture = QStringLiteral(
    "INSERT INTO tbUsers (username, nome) VALUES ('tecnico', 'Técnico Zé'), ('o''brien', 'Pat O''Brien'),"
    " ('semnome', NULL);"
    "INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit) VALUES (1, 10, 'Ana'), (2, 10, "
    "'Bruno');"
    "INSERT INTO tbClients (utilizador_id, host, ip) VALUES (1, 'PC-ANA', '127.0.0.1');");

// Status after a remote-access request has gone out with no reply yet. Replies that are ignored
// leave it in place too.
const QString kWaiting = QStringLiteral("Ligado, à espera de uma resposta...");

// The workstation agent: a loopback server that keeps every connection it accepts.
class Agent : public QObject {
public:
    // The server starts listening as soon as it is built, so port() is valid before any window
    // connects.
    Agent()
    {
        // Port 0 lets the system pick a free port, which port() reads back for the settings value.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal can stand for several.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connections << s;
                // Each read is stored as its own entry, so tests that wait for N entries expect
                // each request to arrive in a single read.
                connect(s, &QTcpSocket::readyRead, this, [this, s] { received << s->readAll(); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // With the default -1 the reply goes to the most recent connection; an index picks an earlier
    // one.
    void reply(const QByteArray &bytes, int connection = -1)
    {
        QTcpSocket *s = connection < 0 ? connections.last() : connections[connection];
        s->write(bytes);
        s->flush();
    }
    // Stops accepting new connections only; sockets already accepted stay open. Closing before any
    // window connects makes the next connect attempt fail.
    void close() { m_server.close(); }

    QList<QTcpSocket *> connections;
    QList<QByteArray> received;

private:
    QTcpServer m_server;
};

} // namespace

class TestFrmMsg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithTheEditorsNames();
    void requestForms_data();
    void requestForms();
    void informationNeedsText();
    void replies_data();
    void replies();
    void acceptedRequestHandsOverToTheTerminal();
    void peerCloseThenSendAgain();
    void connectionRefused();
    void noAddressOnRecord();
    void windowsKeepTheirOwnConnections();
    void againstTheAgentSimulator();

private:
    frmMsg *open(FakeEditor &editor);
    void sendAndWait(frmMsg *w, Agent &agent, int expectedRequests);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<Agent> m_agent;
    std::unique_ptr<FakeMainHost> m_host;
    QStringList m_reports;
};

void TestFrmMsg::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, kFixture);
    // Keeps fields 3 and 4 of each report as "a|b", so a failing comparison in cleanup shows what
    // went wrong.
    ReporterClient::setSink(
        [this](const QStringList &r) { m_reports << r.value(3) + QLatin1Char('|') + r.value(4); });
    // Registers the remote actions, including the "Msg" action that open() runs.
    installRemote();
}

void TestFrmMsg::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    m_agent = std::make_unique<Agent>();
    // Each test gets a new agent on a new port, so the window reads this port from the settings
    // when it connects.
    DefinirValorString(kKeyOrvane, QString::fromLatin1(kAgentPortValue), QString::number(m_agent->port()));
    m_host = std::make_unique<FakeMainHost>(m_db->licString());
    m_reports.clear();
}

void TestFrmMsg::cleanup()
{
    // Any error reported during the test fails it here, before its objects are torn down.
    QCOMPARE(m_reports, QStringList());
    m_host.reset();
    m_agent.reset();
    m_ui.reset();
}

// Returns nullptr when no "Msg" action is registered. Otherwise it returns the first frmMsg child
// of the editor, so a second window needs findChildren.
frmMsg *TestFrmMsg::open(FakeEditor &editor)
{
    auto *action = editorAction(QStringLiteral("Msg"));
    if (!action)
        return nullptr;
    (*action)(editor);
    return editor.findChild<frmMsg *>();
}

// expectedRequests counts all reads the agent has stored so far, not just the reads after this
// click.
void TestFrmMsg::sendAndWait(frmMsg *w, Agent &agent, int expectedRequests)
{
    w->Command1->click();
    QTRY_COMPARE(agent.received.size(), expectedRequests);
}

void TestFrmMsg::opensWithTheEditorsNames()
{
    // Client 10 and user 1 match Ana's fixture rows; the label under test is the name passed in
    // here.
    FakeEditor editor(m_host.get(), 10, 1, QStringLiteral("Ana"));
    frmMsg *w = open(editor);
    QVERIFY(w);
    QCOMPARE(w->Mainfrm, static_cast<EditorHost *>(&editor));
    QCOMPARE(w->FXEmpresa->text(), QStringLiteral("Cliente 10"));
    QCOMPARE(w->FXUtilizador->text(), QStringLiteral("Ana"));
    QVERIFY(!w->FXEmpresa->isHidden() && !w->FXUtilizador->isHidden());
    QVERIFY(w->FXStatus->isHidden());
    QVERIFY(w->Option1->isChecked());
    QVERIFY(w->isVisible());
}

void TestFrmMsg::requestForms_data()
{
    QTest::addColumn<QString>("technician");
    QTest::addColumn<bool>("remoteAccess");
    QTest::addColumn<QString>("observations");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("status");

    const QString info = QStringLiteral("Ligado, informações enviadas.");
    QTest::newRow("remote access") << QStringLiteral("tecnico") << true << QStringLiteral("posso entrar?")
                                   << agent::encode(QStringLiteral("#1#Técnico Zé#posso entrar?"))
                                   << kWaiting;
    QTest::newRow("remote access, no text") << QStringLiteral("tecnico") << true << QString()
                                            << agent::encode(QStringLiteral("#1#Técnico Zé#")) << kWaiting;
    QTest::newRow("information, # passes unchanged")
        << QStringLiteral("tecnico") << false << QStringLiteral("a#b ç")
        << agent::encode(QStringLiteral("#2#Técnico Zé#a#b ç")) << info;
    QTest::newRow("apostrophe in the login") << QStringLiteral("o'brien") << true << QStringLiteral("x")
                                             << QByteArray("#1#Pat O'Brien#x") << kWaiting;
    QTest::newRow("no name on record")
        << QStringLiteral("semnome") << true << QStringLiteral("x")
        << agent::encode(QStringLiteral("#1#Tecnico de Assistência#x")) << kWaiting;
    QTest::newRow("unknown login") << QStringLiteral("ninguem") << true << QStringLiteral("x")
                                   << agent::encode(QStringLiteral("#1#Tecnico de Assistência#x"))
                                   << kWaiting;
}

// The request is "#", kind, "#", technician name, "#", text. Kind 1 is remote access (Option1) and
// kind 2 is information (Option2). A "#" inside the text is sent unchanged.
void TestFrmMsg::requestForms()
{
    QFETCH(QString, technician);
    QFETCH(bool, remoteAccess);
    QFETCH(QString, observations);
    QFETCH(QByteArray, sent);
    QFETCH(QString, status);

    m_host->user = technician;
    FakeEditor editor(m_host.get(), 10, 1);
    frmMsg *w = open(editor);
    (remoteAccess ? w->Option1 : w->Option2)->setChecked(true);
    w->FXObs->setText(observations);
    w->Command1->click();
    // This status is set right away on the click, before the connection completes, so no waiting
    // is needed here.
    QCOMPARE(w->FXStatus->text(), QStringLiteral("A estabelecer ligação ..."));
    QVERIFY(w->FXStatus->isVisible());
    QTRY_COMPARE(m_agent->received.size(), 1);
    QCOMPARE(m_agent->received[0], sent);
    QCOMPARE(w->FXStatus->text(), status);
    // A successful send shows no message box.
    QCOMPARE(m_ui->messages(), QStringList());
}

// An information request with no text is refused with a message, but the connection is already
// open. The later send reuses it, so the agent sees a single connection.
void TestFrmMsg::informationNeedsText()
{
    FakeEditor editor(m_host.get(), 10, 1);
    frmMsg *w = open(editor);
    w->Option2->setChecked(true);
    w->Command1->click();
    QTRY_COMPARE(m_ui->messages(), QStringList{QStringLiteral("Tem de indicar o texto a enviar.")});
    QCOMPARE(m_ui->calls[0].title, QStringLiteral("Enviar mensagem"));
    QCOMPARE(w->session->state(), QAbstractSocket::ConnectedState);

    w->FXObs->setText(QStringLiteral("reinicie o PC"));
    sendAndWait(w, *m_agent, 1);
    // The expected bytes are written out here rather than built with agent::encode.
    QCOMPARE(m_agent->received[0], QByteArray("#2#T\xe9"
                                              "cnico Z\xe9#reinicie o PC"));
    QCOMPARE(m_agent->connections.size(), 1);
}

void TestFrmMsg::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("asked");

    // The icon is compared as an int so that rows with no message can use 0.
    const int info = int(MsgIcon::Information);
    const int crit = int(MsgIcon::Critical);
    const QString accepted = QStringLiteral("O utilizador aceitou o pedido de ligação.");
    const QString refused = QStringLiteral("O utilizador rejeitou o pedido de ligação.");
    const QString acceptedStatus = QStringLiteral("Ligado, o utilizador aceitou o pedido.");
    const QString refusedStatus = QStringLiteral("Ligado, o utilizador rejeitou o pedido.");
    const QString readStatus = QStringLiteral("Ligado, O utilizador leu a informação enviada.");

    QTest::newRow("accepted, separator only")
        << QByteArray("#SIM:") << accepted << info << acceptedStatus << true;
    QTest::newRow("accepted, tag alone") << QByteArray("#SIM") << accepted << info << acceptedStatus << true;
    QTest::newRow("accepted with text")
        << QByteArray("#SIM:pode entrar")
        << accepted + QStringLiteral("\r\n\r\nO utilizador diz:\r\npode entrar") << info << acceptedStatus
        << true;
    // A trailing space after the tag still counts as a refusal; a reply needs no ":" after its
    // tag.
    QTest::newRow("refused") << QByteArray("#NAO ") << refused << crit << refusedStatus << false;
    QTest::newRow("refused with text")
        << QByteArray("#NAO:agora n\xe3o")
        << refused + QStringLiteral("\r\n\r\nO utilizador remoto diz:\r\nagora não") << crit << refusedStatus
        << false;
    QTest::newRow("read") << QByteArray("#INF:") << QStringLiteral("O utilizador leu a informação enviada.")
                          << info << readStatus << false;
    QTest::newRow("read with a word")
        << QByteArray("#INF:obrigado")
        << QStringLiteral("O utilizador enviou a seguinte informação.\r\n\r\nobrigado") << info << readStatus
        << false;
    // Tags are matched case-sensitively, so this reply leaves the status at kWaiting and shows
    // nothing.
    QTest::newRow("lower-case tag ignored") << QByteArray("#sim:ok") << QString() << 0 << kWaiting << false;
    QTest::newRow("other text ignored") << QByteArray("ola") << QString() << 0 << kWaiting << false;
    // Everything after the first tag's separator is treated as the user's text, second tag
    // included.
    QTest::newRow("two replies in one block: the first decides")
        << QByteArray("#NAO:x#SIM:y")
        << refused + QStringLiteral("\r\n\r\nO utilizador remoto diz:\r\nx#SIM:y") << crit << refusedStatus
        << false;
}

void TestFrmMsg::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, status);
    QFETCH(bool, asked);

    FakeEditor editor(m_host.get(), 10, 1);
    // The editor starts minimized so the test can check that a reply message brings it back.
    editor.showMinimized();
    QPointer<frmMsg> w = open(editor);
    sendAndWait(w, *m_agent, 1);
    // Answers "no" to the connect question, so no terminal is launched and the window stays open.
    m_ui->questionAnswers.enqueue(false);
    m_agent->reply(reply);
    if (message.isEmpty()) {
        // Gives an ignored reply time to arrive, so that the absence of any dialog means
        // something.
        QTest::qWait(100);
        QCOMPARE(m_ui->calls.size(), 0);
    } else {
        QTRY_VERIFY(!m_ui->calls.isEmpty());
        QCOMPARE(m_ui->calls[0].kind, QStringLiteral("message"));
        QCOMPARE(m_ui->calls[0].text, message);
        QCOMPARE(int(m_ui->calls[0].icon), icon);
        QCOMPARE(m_ui->calls[0].title, QStringLiteral("Enviar mensagem"));
        QVERIFY(!(editor.windowState() & Qt::WindowMinimized));
    }
    QCOMPARE(w->FXStatus->text(), status);
    // The connect question is asked only after an acceptance, as the second call that follows the
    // message.
    QCOMPARE(m_ui->calls.size() == 2 && m_ui->calls[1].kind == QLatin1String("question"), asked);
    if (asked) {
        QCOMPARE(m_ui->calls[1].text,
                 QStringLiteral("Deseja iniciar uma ligação de acesso remoto para este posto de trabalho?"));
        QCOMPARE(m_ui->calls[1].title, QStringLiteral("OrvaneManager"));
    }
    QCOMPARE(editor.terminalLaunches, 0);
    QVERIFY(w);
}

// Answering "yes" to the question launches the terminal once and closes the window. The QPointer
// becomes null when the window is deleted.
void TestFrmMsg::acceptedRequestHandsOverToTheTerminal()
{
    FakeEditor editor(m_host.get(), 10, 1);
    QPointer<frmMsg> w = open(editor);
    sendAndWait(w, *m_agent, 1);
    m_ui->questionAnswers.enqueue(true);
    m_agent->reply("#SIM:");
    QTRY_COMPARE(editor.terminalLaunches, 1);
    QTRY_VERIFY(!w);
}

// After the agent hangs up, a new send opens a second connection instead of writing to the closed
// one.
void TestFrmMsg::peerCloseThenSendAgain()
{
    FakeEditor editor(m_host.get(), 10, 1);
    frmMsg *w = open(editor);
    sendAndWait(w, *m_agent, 1);
    m_agent->connections[0]->disconnectFromHost();
    QTRY_COMPARE(w->FXStatus->text(), QStringLiteral("Ligação fechada."));
    sendAndWait(w, *m_agent, 2);
    QCOMPARE(m_agent->connections.size(), 2);
    QCOMPARE(w->FXStatus->text(), kWaiting);
}

void TestFrmMsg::connectionRefused()
{
    m_agent->close();
    FakeEditor editor(m_host.get(), 10, 1);
    frmMsg *w = open(editor);
    w->Command1->click();
    // The status carries the socket's own error text, and no message box is shown.
    QTRY_VERIFY(w->FXStatus->text().startsWith(QLatin1String("Erro: ")));
    QVERIFY2(w->FXStatus->text().contains(QLatin1String("refused"), Qt::CaseInsensitive),
             qPrintable(w->FXStatus->text()));
    QCOMPARE(m_ui->calls.size(), 0);

    // A failed socket is closed and connects again.
    Agent later;
    // The port setting is read again on the next send, so the retry reaches the new agent.
    DefinirValorString(kKeyOrvane, QString::fromLatin1(kAgentPortValue), QString::number(later.port()));
    sendAndWait(w, later, 1);
    QCOMPARE(w->FXStatus->text(), kWaiting);
}

// User 2 has no client row, so the error box appears at once on the click. No connection is
// attempted and the status stays hidden.
void TestFrmMsg::noAddressOnRecord()
{
    FakeEditor editor(m_host.get(), 10, 2);
    frmMsg *w = open(editor);
    w->Command1->click();
    QCOMPARE(m_ui->messages(),
             QStringList{QStringLiteral("ERRO: Não existe informação sobre o IP do computador remoto.")});
    QCOMPARE(w->session->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(w->FXStatus->isHidden());
}

// Two windows for the same editor each open their own socket. A reply on the second connection
// (index 1) changes only the second window's status.
void TestFrmMsg::windowsKeepTheirOwnConnections()
{
    FakeEditor editor(m_host.get(), 10, 1);
    frmMsg *first = open(editor);
    (*editorAction(QStringLiteral("Msg")))(editor);
    frmMsg *second = nullptr;
    for (frmMsg *w : editor.findChildren<frmMsg *>())
        if (w != first)
            second = w;
    QVERIFY(second);
    sendAndWait(first, *m_agent, 1);
    second->Option2->setChecked(true);
    second->FXObs->setText(QStringLiteral("aviso"));
    sendAndWait(second, *m_agent, 2);
    QCOMPARE(m_agent->connections.size(), 2);

    m_agent->reply("#INF:", 1);
    QTRY_COMPARE(second->FXStatus->text(), QStringLiteral("Ligado, O utilizador leu a informação enviada."));
    QCOMPARE(first->FXStatus->text(), kWaiting);
}

// Runs against the external agent simulator. It takes its port from the line it writes to stderr
// and the request it logs to stdout.
void TestFrmMsg::againstTheAgentSimulator()
{
    QProcess sim;
    sim.start(qEnvironmentVariable("ORVANE_BINARY_DIR") + QStringLiteral("/bin/agent-sim"),
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--reply"),
               QStringLiteral("#INF:lido")});
    QVERIFY(sim.waitForStarted());
    QByteArray err;
    // stderr is collected across reads until a whole line has arrived.
    QTRY_VERIFY((err += sim.readAllStandardError()).contains('\n'));
    // 13 is the length of "listening on "; the rest of the line is the port number.
    const QByteArray port = err.mid(err.indexOf("listening on ") + 13).trimmed();
    QVERIFY(port.toInt() > 0);
    DefinirValorString(kKeyOrvane, QString::fromLatin1(kAgentPortValue), QString::fromLatin1(port));

    FakeEditor editor(m_host.get(), 10, 1);
    frmMsg *w = open(editor);
    w->Option2->setChecked(true);
    w->FXObs->setText(QStringLiteral("olá"));
    w->Command1->click();
    QTRY_COMPARE(m_ui->messages(),
                 QStringList{QStringLiteral("O utilizador enviou a seguinte informação.\r\n\r\nlido")});
    QByteArray out;
    // The simulator writes "replied" after answering, so the request it logged before that is in
    // the output by then.
    QTRY_VERIFY((out += sim.readAllStandardOutput()).contains("replied"));
    QVERIFY(QString::fromLocal8Bit(out).contains(QStringLiteral("#2#Técnico Zé#olá")));
    sim.kill();
    sim.waitForFinished();
}

QTEST_MAIN(TestFrmMsg)
#include "tst_frmMsg.moc"
