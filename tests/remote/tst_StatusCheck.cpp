/*
 * Tests the Status window a request editor opens, frmPedidoStatus, against a fixture of three
 * customers, as well as the ICMP pinger behind its ping line. In most tests ScriptedPinger stands
 * in for the real echo, recording the addresses it is asked and returning a set outcome.
 * SlowLookupPinger keeps the real echo but answers the name look-up from a timer, to check that
 * the event loop keeps running and that look-up and echo share one time limit. The environment and
 * database are built once for the whole case, while the pinger, message double and collected error
 * reports are renewed before each test.
 */
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/ControlValues.h"
#include "remote/IcmpEcho.h"
#include "remote/Install.h"
#include "remote/frmPedidoStatus.h"
#include "tests/remote/FakeEditor.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Customer 10: domain, administrator password, web login. 20: a server without domain
// or password. 30: nothing on record.
const QString kFixture = QStringLiteral(
    "INSERT INTO tbUsers (username, password, cliente_main_id) VALUES ('emp10', 'p10', 10);"
    "INSERT INTO tbServers (cliente_main_id, windows_domain, administrator_password) VALUES"
    " (10, 'EMPRESA', 'adm'), (20, NULL, NULL);"
    "INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit, username, password) VALUES"
    " (1, 10, 'Ana', 'ana', 'segredo'), (2, 10, 'Bruno', NULL, NULL), (3, 10, 'Carla', 'carla', ''),"
    " (6, 20, 'Filipe', 'filipe', 'f1'), (7, 30, 'Gil', 'gil', 'g1');"
    "INSERT INTO tbClients (utilizador_id, host, ip) VALUES"
    " (1, 'PC-ANA', '10.0.0.2'), (2, 'PC-BRUNO', NULL), (3, NULL, '10.0.0.9'), (6, 'PC-F', '10.0.1.1'),"
    " (7, 'PC-G', '10.0.2.1');"
    "INSERT INTO tbEmails (utilizador_id, email) VALUES (1, 'ana@cliente.pt'), (3, NULL);");

// Returns the same outcome for every address and keeps each one it was asked, so a test can check
// which address was pinged, or that none was.
class ScriptedPinger : public Pinger {
public:
    EchoResult echo(const QString &address) override
    {
        asked << address;
        return result;
    }
    EchoResult result;
    QStringList asked;
};

// Marks a label in Lines that must be hidden; its text is then not compared.
const QString kHidden = QStringLiteral("<hidden>");

// The real echo, with a name service that answers after a set time (or not at all).
class SlowLookupPinger : public IcmpPinger {
public:
    int answerAfterMs = 0;
    QString answer; // the address the name resolves to; empty: not found
    QStringList looked;
    // Counts only aborts of id 7, the id startLookup hands out; any other id is ignored.
    int aborted = 0;

protected:
    // Records the name and answers through a single-shot timer tied to context, so the answer
    // arrives from the event loop after answerAfterMs; the fixed id 7 is what abortLookup counts.
    int startLookup(const QString &name, QObject *context, LookupDone done) override
    {
        looked << name;
        QTimer::singleShot(answerAfterMs, context, [this, done] {
            // An empty answer becomes HostNotFound; otherwise the IPv6 loopback is listed ahead of
            // the answer, so the result holds more than one address.
            QHostInfo info;
            if (answer.isEmpty())
                info.setError(QHostInfo::HostNotFound);
            else
                info.setAddresses({QHostAddress(QStringLiteral("::1")), QHostAddress(answer)});
            done(info);
        });
        return 7;
    }
    void abortLookup(int id) override { aborted += id == 7; }
};

} // namespace

using Lines = QMap<QString, QString>; // value label -> text ("!" in front: red), or <hidden>

class TestStatusCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lines_data();
    void lines();
    void databaseErrorKeepsWhatWasFilled();
    void realEchoToLoopback();
    void nameLookupKeepsTheWindowsAlive_data();
    void nameLookupKeepsTheWindowsAlive();
    void lookupAndEchoShareOneWait();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    // One pinger for the whole case; init resets it by assignment and installs it again.
    ScriptedPinger m_pinger;
    // Each report the sink receives, as its fields 3 and 4 joined by '|'.
    QStringList m_reports;
};

void TestStatusCheck::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, kFixture);
    // Error reports go to m_reports; databaseErrorKeepsWhatWasFilled expects field 3 to be the
    // name of the routine that reported.
    ReporterClient::setSink(
        [this](const QStringList &r) { m_reports << r.value(3) + QLatin1Char('|') + r.value(4); });
    installRemote();
}

void TestStatusCheck::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    // Assigning a fresh ScriptedPinger clears the addresses and outcome left by the previous test.
    m_pinger = ScriptedPinger();
    setPinger(&m_pinger);
    m_reports.clear();
}

void TestStatusCheck::cleanup()
{
    // nullptr puts back the real pinger, which realEchoToLoopback relies on.
    setPinger(nullptr);
    m_ui.reset();
}

void TestStatusCheck::lines_data()
{
    QTest::addColumn<int>("customer");
    QTest::addColumn<int>("user"); // -1: none selected
    QTest::addColumn<int>("echo");
    QTest::addColumn<Lines>("expected");

    // Rows list only the labels they are about; labels left out are not checked.
    const int ok = EchoResult::Replied;
    QTest::newRow("everything on record") << 10 << 1 << ok
                                          << Lines{{"FXPosto_Trabalho_Label", "10.0.0.2 (PC-ANA)"},
                                                   {"FXPassword_Administrator_Label", "OK."},
                                                   {"FXDomain", "EMPRESA"},
                                                   {"FXNome_Utilizador_Label", "ana"},
                                                   {"FXPassword_Label", "OK."},
                                                   {"FXPing_Label", "OK: 7ms"},
                                                   {"FXEmail", "OK: ana@cliente.pt"},
                                                   {"FXOrvaneUsername", "emp10"},
                                                   {"FXOrvanePassword", "p10"}};
    // Customer 30 has no tbServers or tbUsers row: the domain falls back to the workstation's host
    // name, and the missing web login reads "(não existe)" in black.
    QTest::newRow("no server, computer with host name")
        << 30 << 7 << ok
        << Lines{{"FXPosto_Trabalho_Label", "10.0.2.1 (PC-G)"},
                 {"FXPassword_Administrator_Label", "!ERRO: não existe registo."},
                 {"FXDomain", "!PC-G (não tem domínio)"},
                 {"FXEmail", "!ERRO: o email não existe."},
                 {"FXOrvaneUsername", "(não existe)"},
                 {"FXOrvanePassword", "(não existe)"}};
    // Customer 20's server row has NULL domain and password, so the password reads "not defined"
    // rather than "no record", and the domain again falls back to the host name.
    QTest::newRow("server without domain or password")
        << 20 << 6 << ok
        << Lines{{"FXPassword_Administrator_Label", "!ERRO: não está definido."},
                 {"FXDomain", "!PC-F (não tem domínio)"}};
    // User 3 has an address but no host, so the workstation line is the bare address; the password
    // '' counts as set, while the email row holding NULL counts as missing.
    QTest::newRow("ip without host name, empty password counts as set")
        << 10 << 3 << ok
        << Lines{{"FXPosto_Trabalho_Label", "10.0.0.9"},
                 {"FXPassword_Label", "OK."},
                 {"FXEmail", "!ERRO: o email não existe."}};
    // User 2 has no address, user name or password; with no address the ping line reports an
    // invalid IP and nothing is pinged.
    QTest::newRow("computer without ip") << 10 << 2 << ok
                                         << Lines{{"FXPosto_Trabalho_Label", "!ERRO: não está definido."},
                                                  {"FXNome_Utilizador_Label", "!ERRO: não está definido."},
                                                  {"FXPassword_Label", "!ERRO: não está definido."},
                                                  {"FXPing_Label", "!ERRO: IP inválido."}};
    // With no end user the three per-user labels are hidden, while the domain still comes from
    // customer 10's server.
    QTest::newRow("no end user selected") << 10 << -1 << ok
                                          << Lines{{"FXEmail", "!ERRO: não indicou o utilizador."},
                                                   {"FXPing_Label", "!ERRO: IP inválido."},
                                                   {"FXPosto_Trabalho_Label", kHidden},
                                                   {"FXNome_Utilizador_Label", kHidden},
                                                   {"FXPassword_Label", kHidden},
                                                   {"FXDomain", "EMPRESA"}};
    QTest::newRow("end user not on record")
        << 10 << 99 << ok
        << Lines{{"FXPosto_Trabalho_Label", "!ERRO: não existe registo."},
                 {"FXNome_Utilizador_Label", "!ERRO: não existe registo."},
                 {"FXPassword_Label", "!ERRO: não existe registo."},
                 {"FXPing_Label", "!ERRO: IP inválido."}};
    // Each outcome other than a reply maps to its own error text on the ping line.
    QTest::newRow("no answer") << 10 << 1 << int(EchoResult::TimedOut)
                               << Lines{{"FXPing_Label", "!ERRO: tempo excedido."}};
    QTest::newRow("answer with an error")
        << 10 << 1 << int(EchoResult::Failed) << Lines{{"FXPing_Label", "!ERRO: não especificado."}};
    QTest::newRow("no ICMP handle") << 10 << 1 << int(EchoResult::NoHandle)
                                    << Lines{{"FXPing_Label", "!ERRO: não foi possível criar handle."}};
    QTest::newRow("address that does not resolve")
        << 10 << 1 << int(EchoResult::Unresolved)
        << Lines{{"FXPing_Label", "!ERRO: endereço não reconhecido."}};
}

void TestStatusCheck::lines()
{
    QFETCH(int, customer);
    QFETCH(int, user);
    QFETCH(int, echo);
    QFETCH(Lines, expected);

    // The scripted latency of 7 ms gives "OK: 7ms" in the rows that get a reply.
    m_pinger.result = EchoResult{EchoResult::Outcome(echo), 7};
    FakeMainHost host(m_db->licString());
    FakeEditor editor(&host, customer, user);
    (*editorAction(QStringLiteral("Status")))(editor);
    // The Status action is looked up by name and run on the editor; the window it opens is found
    // among the editor's children.
    auto *w = editor.findChild<frmPedidoStatus *>();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Status"));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        auto *label = w->findChild<QLabel *>(it.key());
        QVERIFY2(label, qPrintable(it.key()));
        if (it.value() == kHidden) {
            QVERIFY2(label->isHidden(), qPrintable(it.key()));
            continue;
        }
        // An expected text starting with '!' is compared without that mark, and the label must
        // then count as an error to frmPedidoStatus::isError and be drawn in red.
        const bool red = it.value().startsWith(QLatin1Char('!'));
        QCOMPARE(label->text(), red ? it.value().mid(1) : it.value());
        QVERIFY2(!label->isHidden(), qPrintable(it.key()));
        QCOMPARE(frmPedidoStatus::isError(label), red);
        QCOMPARE(label->palette().color(QPalette::WindowText) == QColor(Qt::red), red);
    }
    // Only a workstation with an address is pinged, at its bare address.
    const QString ip = controlTag(w->FXPosto_Trabalho_Label).toString();
    QCOMPARE(m_pinger.asked, ip.isEmpty() ? QStringList() : QStringList{ip});
    QCOMPARE(m_reports, QStringList());
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestStatusCheck::databaseErrorKeepsWhatWasFilled()
{
    TestEnv env;
    // Dropping tbEmails makes the email query fail after the domain and workstation lines have
    // been filled.
    TestDatabase broken(env, kFixture + QStringLiteral("DROP TABLE tbEmails;"));
    FakeMainHost host(broken.licString());
    FakeEditor editor(&host, 10, 1);
    frmPedidoStatus *w = Command7_Click(editor);
    QVERIFY(w);
    // Exactly one error report, from Command7_Click; the labels filled before the failure keep
    // their text, while the email and ping lines stay hidden and no echo is sent.
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports[0].startsWith(QLatin1String("Command7_Click|")), qPrintable(m_reports[0]));
    QCOMPARE(w->FXDomain->text(), QStringLiteral("EMPRESA"));
    QCOMPARE(w->FXPosto_Trabalho_Label->text(), QStringLiteral("10.0.0.2 (PC-ANA)"));
    QVERIFY(w->FXEmail->isHidden());
    QVERIFY(w->FXPing_Label->isHidden());
    QVERIFY(m_pinger.asked.isEmpty());
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestStatusCheck::realEchoToLoopback()
{
    // The real pinger; the test is skipped where this process may not open an ICMP socket.
    setPinger(nullptr);
    const EchoResult r = pinger().echo(QStringLiteral("127.0.0.1"));
    if (r.outcome == EchoResult::NoHandle)
        QSKIP("neither ICMP datagram nor raw sockets are allowed to this user");
    QCOMPARE(int(r.outcome), int(EchoResult::Replied));
    // A name goes through the system's own resolver.
    QCOMPARE(int(pinger().echo(QStringLiteral("localhost")).outcome), int(EchoResult::Replied));
    // An IPv6 literal is not echoed and counts as unresolved.
    QCOMPARE(int(pinger().echo(QStringLiteral("::1")).outcome), int(EchoResult::Unresolved));

    TestEnv env;
    // Minimal rows: a user of customer 10 whose workstation is the loopback address, so the Status
    // window pings for real.
    TestDatabase db(
        env,
        QStringLiteral("INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id) VALUES (1, 10);"
                       "INSERT INTO tbClients (utilizador_id, host, ip) VALUES (1, 'lo', '127.0.0.1');"));
    FakeMainHost host(db.licString());
    FakeEditor editor(&host, 10, 1);
    frmPedidoStatus *w = Command7_Click(editor);
    // Any latency in whole milliseconds passes, since the real time is not known.
    QVERIFY(QRegularExpression(QStringLiteral("^OK: \\d+ms$")).match(w->FXPing_Label->text()).hasMatch());
    // An empty address also gives Unresolved.
    QCOMPARE(IcmpPinger().echo(QString()).outcome, EchoResult::Unresolved);
}

void TestStatusCheck::nameLookupKeepsTheWindowsAlive_data()
{
    QTest::addColumn<int>("answerAfterMs");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("aborted");

    // The 300 ms answers fall well inside the wait; 5000 ms outlasts the 2000 ms wait, so the
    // look-up times out and is aborted once.
    QTest::newRow("found") << 300 << "127.0.0.1" << int(EchoResult::Replied) << 0;
    QTest::newRow("not found") << 300 << "" << int(EchoResult::Unresolved) << 0;
    QTest::newRow("no answer within the wait") << 5000 << "127.0.0.1" << int(EchoResult::TimedOut) << 1;
}

void TestStatusCheck::nameLookupKeepsTheWindowsAlive()
{
    QFETCH(int, answerAfterMs);
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    QFETCH(int, aborted);

    SlowLookupPinger p;
    p.answerAfterMs = answerAfterMs;
    p.answer = answer;
    // The rest of the program keeps running while the name is looked up.
    int ticks = 0;
    // This 50 ms timer counts how often the event loop ran while echo was busy.
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(50);

    // The name is passed with surrounding spaces, and only the trimmed name may be looked up.
    const EchoResult r = p.echo(QStringLiteral("  pc-ana.cliente.local "));
    QCOMPARE(p.looked, QStringList{QStringLiteral("pc-ana.cliente.local")});
    // At least 3 ticks means at least 150 ms of event processing while a look-up of 300 ms or more
    // was pending.
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    // The skip comes after the look-up checks, which do not depend on the echo outcome.
    if (r.outcome == EchoResult::NoHandle)
        QSKIP("neither ICMP datagram nor raw sockets are allowed to this user");
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(p.aborted, aborted);
}

void TestStatusCheck::lookupAndEchoShareOneWait()
{
    // The name resolves late, to a documentation address (TEST-NET-1) that a real network
    // leaves unanswered: what is left of the wait goes to the echo, not a fresh 2 000 ms.
    SlowLookupPinger p;
    p.answerAfterMs = 1500;
    p.answer = QStringLiteral("192.0.2.1");
    QElapsedTimer elapsed;
    elapsed.start();
    // The 1500 ms look-up leaves about 500 ms of the 2000 ms wait for the echo, so the call should
    // end near 2000 ms.
    const EchoResult r = p.echo(QStringLiteral("pc-longe"));
    if (r.outcome == EchoResult::NoHandle)
        QSKIP("neither ICMP datagram nor raw sockets are allowed to this user");
    if (r.outcome == EchoResult::Failed)
        QSKIP("this machine has no route for the echo");
    // Some sandboxes answer every echo; the bound holds either way.
    QVERIFY(r.outcome == EchoResult::TimedOut || r.outcome == EchoResult::Replied);
    // Look-up plus a whole echo wait would be 3 500 ms.
    QVERIFY2(elapsed.elapsed() < 3200, qPrintable(QString::number(elapsed.elapsed())));
}

// QTEST_MAIN, since the editor and the Status window are widgets.
QTEST_MAIN(TestStatusCheck)
#include "tst_StatusCheck.moc"
