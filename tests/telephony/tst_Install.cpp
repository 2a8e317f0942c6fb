/*
 * Attaches the telephony to a real main window, points it at a loopback peer that plays the call
 * server, and drives it by calling the window's timer handlers directly. init seeds two calls and
 * writes the server, port and number settings before the window is built. It also routes error
 * reports into m_reports, and cleanup fails the test if any report arrived. Tests use the socket
 * named Winsock1 that the window owns and send call lines through the peer. They then check the
 * call list, labels, date pickers and desktop notices.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/ClickableLabel.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/frmMain.h"
#include "telephony/Install.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/telephony/FakeNotifications.h"
#include "tests/telephony/LoopbackPeer.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QByteArray kMsns = "253000100";

// Two calls to the configured number, one from yesterday and one at the start of today. The list
// shows one row until its start date moves back a day.
const char *const kMainSql = R"sql(
INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to) VALUES
    (1, datetime('now', 'localtime', '-1 day'), '911111111', '253000100'),
    (2, datetime('now', 'localtime', 'start of day'), '922222222', '253000100');
)sql";

} // namespace

// The telephony attached to the real main window: its area signals, links and pickers.
class TestInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void linkClickReconnectsAndUnloadDisconnects();
    void notificationShowsTheNewCall();
    void ligadoDecidesTheDesktopNotice_data();
    void ligadoDecidesTheDesktopNotice();
    void datePickerLosingFocusReloads();

private:
    void addCall(int rdisId);
    void connectMainServer();
    QTcpSocket *socket() const;
    // Runs Timer1_Timer at once instead of waiting for the timer; after a connect, this is what
    // makes the peer receive the numbers.
    void tick() { m_main->Timer1_Timer(); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<LoopbackPeer> m_peer;
    std::unique_ptr<frmMain> m_main;
    // Holds every error report raised during a test; cleanup requires it to be empty.
    QList<QStringList> m_reports;
};

void TestInstall::init()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString(), QString::fromUtf8(kMainSql));
    m_ui = std::make_unique<ScriptedUi>();
    m_peer = std::make_unique<LoopbackPeer>();
    QVERIFY(m_peer->listen());
    QVERIFY(WriteRegistryValue(kKeyRdis, QStringLiteral("Server"), QStringLiteral("127.0.0.1")));
    // The port comes from the peer's listen, so the settings must be written after it succeeds and
    // before the window is built.
    QVERIFY(WriteRegistryValue(kKeyRdis, QStringLiteral("Port"), QString::number(m_peer->port())));
    QVERIFY(WriteRegistryValue(kKeyRdis, QStringLiteral("MSNs"), QString::fromLatin1(kMsns)));
    m_reports.clear();
    ReporterClient::setSink([this](const QStringList &args) { m_reports.append(args); });
    m_main = std::make_unique<frmMain>();
    m_main->setAutoStart(false);
    installTelephony(*m_main);
}

void TestInstall::cleanup()
{
    // Any report fails the test, and the failure message shows the first report's arguments joined
    // by |.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.value(0).join(QLatin1Char('|'))));
    m_main.reset();
    ReporterClient::setSink({});
    m_peer.reset();
    m_ui.reset();
    m_db.reset();
    m_env.reset();
}

QTcpSocket *TestInstall::socket() const
{
    // The window's socket is found by object name; Q_ASSERT stops only debug builds when it is
    // missing.
    auto *s = m_main->findChild<QTcpSocket *>(QStringLiteral("Winsock1"));
    Q_ASSERT(s);
    return s;
}

void TestInstall::addCall(int rdisId)
{
    // Adds a call timestamped now from another caller. The id becomes the list key, so 3 is
    // selected as "#3".
    m_db->execMain(QStringLiteral("INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to) "
                                  "VALUES (%1, datetime('now', 'localtime'), '933333333', '253000100')")
                       .arg(rdisId));
}

void TestInstall::connectMainServer()
{
    // The telephony box is ticked before the connect, so the session starts with it on.
    m_main->FXTel()->setChecked(true);
    m_main->ConnectMainServer();
    QVERIFY(m_main->mainServerUp());
}

void TestInstall::linkClickReconnectsAndUnloadDisconnects()
{
    m_main->Timer3_Timer();
    // Timer3_Timer makes the connection; tick then sends the numbers, which arrive as the peer's
    // first received data.
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    tick();
    QTRY_COMPARE(m_peer->received(0), kMsns);
    QCOMPARE(m_main->Label_ISDN()->text(), QStringLiteral("Ligado a ISDN Server"));

    // The peer drops the connection, and the window must show the status link and the error text.
    m_peer->connection(0)->disconnectFromHost();
    QTRY_VERIFY(m_main->Label_ISDN_Status()->isVisibleTo(m_main.get()));
    QCOMPARE(m_main->Label_ISDN()->text(), QStringLiteral("ERRO: Desligado de ISDN Server"));

    // The link does not wait for the 12-second check.
    QTest::mouseClick(m_main->Label_ISDN_Status(), Qt::LeftButton);
    // A click on the status link opens a second connection straight away, and the link hides once
    // connected.
    QTRY_COMPARE(m_peer->connectionCount(), 2);
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    QVERIFY(!m_main->Label_ISDN_Status()->isVisibleTo(m_main.get()));
    tick();
    QTRY_COMPARE(m_peer->received(1), kMsns);

    m_main->close();
    // Closing the window must close the second connection from the client side.
    QTRY_VERIFY(!m_peer->isOpen(1));
}

void TestInstall::notificationShowsTheNewCall()
{
    connectMainServer();
    QCOMPARE(m_main->ListView1()->rowCount(), 1);
    // The end date is set to yesterday. When the call arrives it must jump to today, leaving
    // today's seeded call plus the new one, with the new one selected.
    m_main->FXData_Fim()->setDate(QDate::currentDate().addDays(-1));
    m_main->Timer3_Timer();
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    tick();

    addCall(3);
    QSignalSpy arrived(socket(), &QTcpSocket::readyRead);
    // The call line carries id 3, matching the row added just before; readyRead shows that the
    // line reached the window's socket.
    m_peer->send(0, "CALL 3 933333333 253000100\r\n");
    QVERIFY(arrived.wait());
    QCOMPARE(m_main->FXData_Fim()->date(), QDate::currentDate());
    QCOMPARE(m_main->ListView1()->rowCount(), 2);
    QCOMPARE(m_main->ListView1()->selectedKey(), QStringLiteral("#3"));
}

void TestInstall::ligadoDecidesTheDesktopNotice_data()
{
    QTest::addColumn<bool>("ligado");
    QTest::newRow("ticked") << true;
    QTest::newRow("not ticked") << false;
}

// The log learns "Ligado" from the window's session, not from the box it was built beside.
void TestInstall::ligadoDecidesTheDesktopNotice()
{
    QFETCH(bool, ligado);
    ServedNotifications served;
    connectMainServer();
    // The session connects with the box ticked, then the box is set to the row's value before the
    // call arrives.
    m_main->FXTel()->setChecked(ligado);
    m_main->Timer3_Timer();
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    tick();

    addCall(3);
    QSignalSpy arrived(socket(), &QTcpSocket::readyRead);
    m_peer->send(0, "CALL 3 933333333 253000100\r\n");
    QVERIFY(arrived.wait());
    QCOMPARE(m_main->ListView1()->rowCount(), 2);
    if (ligado) {
        // With the box ticked, one notice appears and its summary names the caller.
        QTRY_COMPARE(served.fake.notes.size(), 1);
        QCOMPARE(served.fake.notes.first().summary, QStringLiteral("Chamada de 933333333"));
    } else {
        // With the box unticked, 200 ms pass and no notice may appear.
        QTest::qWait(200);
        QCOMPARE(served.fake.notes.size(), 0);
    }
}

void TestInstall::datePickerLosingFocusReloads()
{
    connectMainServer();
    QCOMPARE(m_main->ListView1()->rowCount(), 1);
    m_main->FXData_Inicio()->setDate(QDate::currentDate().addDays(-1));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    // A focus-out sent straight to the start picker reloads the list with no other action.
    QCoreApplication::sendEvent(m_main->FXData_Inicio(), &focusOut);
    QCOMPARE(m_main->ListView1()->rowCount(), 2);

    addCall(3);
    // The refresh menu action reloads and shows the call added after the last load.
    m_main->mnCallsRefrescar()->trigger();
    QCOMPARE(m_main->ListView1()->rowCount(), 3);
}

QTEST_MAIN(TestInstall)
#include "tst_Install.moc"
