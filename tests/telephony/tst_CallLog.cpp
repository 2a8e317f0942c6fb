/*
 * Qt Test cases for the call log. Before each case, init builds a temporary environment, the two
 * test databases seeded from the SQL scripts below, a manual clock fixed at 18:00 on the end day,
 * a scripted UI and a fake host. It then wires a CallLog to a real list, two date edits and a menu
 * with the register and refresh actions. Editor openings and error reports are caught into lists
 * through hooks that cleanup removes again, so the cases can check what would have been opened or
 * reported. The notification cases serve a fake desktop notification service on a named
 * session-bus connection and drive it by emitting its D-Bus signal.
 */
#include "foundation/db/Connection.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/MainLinks.h"
#include "foundation/ui/ReportList.h"
#include "telephony/CallLog.h"
#include "telephony/CallNotifier.h"
#include "telephony/CallQueries.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/telephony/FakeNotifications.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateEdit>
#include <QMenu>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Two customers; a contact of a third key has no contract.
const char *const kLicSql = R"sql(
INSERT INTO tbClients_Main (cliente_main_id, descrit, chave) VALUES (7, 'Farmácia Central', 'FCB001');
INSERT INTO tbClients_Main (cliente_main_id, descrit, chave) VALUES (8, 'Construções Ribeiro', 'CRF002');
)sql";

// Calls around a range of 10 to 11 March 2024. 252400800 belongs to two contacts;
// Marta's mobile is stored with blanks around it.
const char *const kMainSql = R"sql(
INSERT INTO tbContactos (contacto_id, nome_union, chave) VALUES
    (1, 'Marta Sousa', 'FCB001'), (2, 'Paulo Ribeiro', 'CRF002'), (3, 'Fernanda Lopes', 'CRF002'),
    (4, 'Fornecedor Infotel', 'XXX999');
INSERT INTO tbContactos_Telefones (contacto_id, telefone) VALUES
    (1, ' 912345678 '), (2, '252400800'), (3, '252400800'), (4, '211000000');
INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to, recebida) VALUES
    (1, '2024-03-09 23:59:59', '912345678', '253000100', 1),
    (2, '2024-03-10 00:00:00', '912345678', '253000100', NULL),
    (3, '2024-03-10 10:15:00', '252400800 ', '253000101', 0),
    (4, '2024-03-11 23:59:59', '969000111', '253000100', 1),
    (5, '2024-03-12 00:00:00', '912345678', '253000100', NULL),
    (6, '2024-03-11 09:00:00', '211000000', '253000100', NULL);
)sql";

// Calls 1 and 5 lie exactly one second outside this range, one at each end, so they test both
// boundaries.
const QDate kStart(2024, 3, 10);
const QDate kEnd(2024, 3, 11);

// The session's answers, as each case sets them.
struct FakeLinks : MainLinks {
    // Every link starts up; m_links is reset in init, so a case that sets one down does not affect
    // the next case.
    bool mainUp = true;
    bool licUp = true;
    bool takes = true;
    bool mainServerUp() const override { return mainUp; }
    bool licServerUp() const override { return licUp; }
    bool takesCalls() const override { return takes; }
};

} // namespace

class TestCallLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsTheCallsOfWholeDays_data();
    void showsTheCallsOfWholeDays();
    void sharedNumberShowsTheCallOnce();
    void reloadKeepsTheSelection();
    void listIsKeptWhenTheLogCannotBeRead_data();
    void listIsKeptWhenTheLogCannotBeRead();
    void tickingRecordsTheCallAsAnswered();
    void requestFromACall_data();
    void requestFromACall();
    void newCallAfterMidnightMovesTheEndDate();
    void newCallNotified_data();
    void newCallNotified();
    void notificationActions_data();
    void notificationActions();
    void olderNotificationActsOnItsOwnCall();
    void noNotificationService();

private:
    QStringList keys() const;
    QVariant recebida(int rdisId);
    void select(const QString &key);

    // These are released in a fixed order in cleanup rather than by member order.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<FakeMainHost> m_host;
    ReportList *m_list = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_registar = nullptr;
    QAction *m_refrescar = nullptr;
    std::unique_ptr<CallLog> m_log;
    FakeLinks m_links;
    QList<EditorRequest> m_opened;
    QList<QStringList> m_reports;
};

void TestCallLog::init()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kLicSql), QString::fromUtf8(kMainSql));
    // Set to 18:00 on 11 March. The notification cases insert calls at 17:59 on the same day, so
    // those calls fall inside the range shown.
    m_clock = std::make_unique<ManualClock>(QDateTime(kEnd, QTime(18, 0)));
    setClock(m_clock.get());
    m_ui = std::make_unique<ScriptedUi>();
    m_host = std::make_unique<FakeMainHost>();
    m_host->user = QStringLiteral("ana");
    // Both connections are open before the CallLog is built on the host.
    m_host->openMain(m_db->mainString());
    m_host->open(m_db->licString());
    m_host->window.setWindowTitle(QStringLiteral("Orvane - Helvora"));

    m_list = new ReportList(&m_host->window);
    // Six columns. As the data rows below expect, column 4 shows "OK" or "..." for the answered
    // mark and column 5 holds the contact's key.
    m_list->setColumns({QStringLiteral("Data"), QStringLiteral("Nº Chamador"), QStringLiteral("Nome"),
                        QStringLiteral("Nº Destino"), QStringLiteral("Estado"), QString()});
    // The check box of a row mirrors the call's recebida value; see
    // tickingRecordsTheCallAsAnswered.
    m_list->setCheckable(true);
    m_start = new QDateEdit(kStart, &m_host->window);
    m_end = new QDateEdit(kEnd, &m_host->window);
    m_menu = new QMenu(&m_host->window);
    m_registar = m_menu->addAction(QStringLiteral("Registar pedido de assistência"));
    m_refrescar = m_menu->addAction(QStringLiteral("Refrescar"));
    // The object lives across all cases, so it is cleared here to bring every link back up.
    m_links = {};
    m_log = std::make_unique<CallLog>(*m_host, m_links,
                                      CallLogView{m_list, m_start, m_end, m_menu, m_registar, m_refrescar});

    m_opened.clear();
    // Catches each editor request instead of opening an editor, so cases can check the customer
    // and request ids that would have been used.
    setEditorOpener([this](MainHost &, const EditorRequest &r) { m_opened.append(r); });
    m_reports.clear();
    ReporterClient::setSink([this](const QStringList &args) { m_reports.append(args); });
}

void TestCallLog::cleanup()
{
    // The hooks go first so that no lambda capturing this is left in place. The log goes before
    // the host and the clock it was built with, and the global clock is unset before the clock
    // object is destroyed.
    ReporterClient::setSink({});
    setEditorOpener({});
    m_log.reset();
    m_host.reset();
    m_ui.reset();
    setClock(nullptr);
    m_clock.reset();
    m_db.reset();
    m_env.reset();
}

QStringList TestCallLog::keys() const
{
    // Keys are gathered in display order, so comparing the list checks the order as well as which
    // calls are shown.
    QStringList k;
    for (int row = 0; row < m_list->rowCount(); ++row)
        k << m_list->keyAt(row);
    return k;
}

QVariant TestCallLog::recebida(int rdisId)
{
    // Reads the stored value straight from the database, so the check sees what the log wrote
    // rather than what it shows.
    Recordset rs = m_host->cnMain().execute(
        QStringLiteral("SELECT recebida FROM tbRDIS_Server WHERE rdis_id = ") + QString::number(rdisId));
    const QVariant v = rs.field(QStringLiteral("recebida"));
    rs.close();
    return v;
}

void TestCallLog::select(const QString &key)
{
    // A failed QVERIFY here returns only from this helper; the case that called it is marked
    // failed but keeps running.
    QVERIFY(m_list->selectKey(key));
}

void TestCallLog::showsTheCallsOfWholeDays_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("checked");
    // The phone number is stored as ' 912345678 ' and the call as '912345678'; the name only
    // appears if the blanks are ignored. recebida is NULL, so the row shows "..." and is
    // unchecked.
    QTest::newRow("first second of the start day, caller's number trimmed to match")
        << QStringLiteral("#2") << QStringList{QStringLiteral("2024-03-10 00:00"),
                                               QStringLiteral("912345678"),
                                               QStringLiteral("Marta Sousa"),
                                               QStringLiteral("253000100"),
                                               QStringLiteral("..."),
                                               QStringLiteral("FCB001")}
        << false;
    // recebida is 1, so the row shows "OK" and is checked. No contact has the number, so the name
    // is a single blank and the key is empty.
    QTest::newRow("last second of the end day, unknown caller")
        << QStringLiteral("#4")
        << QStringList{QStringLiteral("2024-03-11 23:59"), QStringLiteral("969000111"), QStringLiteral(" "),
                       QStringLiteral("253000100"),        QStringLiteral("OK"),        QString()}
        << true;
    // Contact 4 has key XXX999, which has no row in tbClients_Main, yet the key is still shown.
    QTest::newRow("contact whose key has no contract")
        << QStringLiteral("#6") << QStringList{QStringLiteral("2024-03-11 09:00"),
                                               QStringLiteral("211000000"),
                                               QStringLiteral("Fornecedor Infotel"),
                                               QStringLiteral("253000100"),
                                               QStringLiteral("..."),
                                               QStringLiteral("XXX999")}
        << false;
}

void TestCallLog::showsTheCallsOfWholeDays()
{
    QFETCH(QString, key);
    QFETCH(QStringList, texts);
    QFETCH(bool, checked);
    // Of the six calls, 1 (23:59:59 on 9 March) and 5 (00:00:00 on 12 March) fall outside the
    // range.
    m_log->Fill_Calls();
    // In call order; 23:59:59 the day before and 00:00:00 the day after stay out.
    QCOMPARE(keys(), (QStringList{QStringLiteral("#2"), QStringLiteral("#3"), QStringLiteral("#4"),
                                  QStringLiteral("#6")}));
    const int row = m_list->indexOfKey(key);
    QStringList shown;
    for (int c = 0; c < texts.size(); ++c)
        shown << m_list->text(row, c);
    QCOMPARE(shown, texts);
    QCOMPARE(m_list->isChecked(row), checked);
    QCOMPARE(m_list->iconName(row), QStringLiteral("1"));
    QVERIFY(m_reports.isEmpty());
    // The busy depth must be back to zero after the fill, however high it rose during it.
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestCallLog::sharedNumberShowsTheCallOnce()
{
    // 252400800 is the number of contacts 2 and 3, so joining the calls with the contacts gives
    // two records for call 3, and the list must still show it once. The stored call also has a
    // trailing blank, '252400800 '.
    m_log->Fill_Calls();
    const int row = m_list->indexOfKey(QStringLiteral("#3"));
    QVERIFY(row >= 0);
    QCOMPARE(keys().count(QStringLiteral("#3")), 1);
    // The first of the joined records for the call, in the order the database returns them.
    Recordset rs = m_host->cnMain().execute(CallQueries::calls(kStart, kEnd));
    // Walks the same query the log uses until it reaches the first record for call 3.
    while (!rs.eof() && rs.field(QStringLiteral("rdis_id")).toInt() != 3)
        rs.moveNext();
    QVERIFY(!rs.eof());
    const QString first = rs.field(QStringLiteral("nome_union")).toString();
    rs.moveNext();
    // Checks that the join really returned a second record under another name, so the name check
    // below tells the two apart.
    QVERIFY(!rs.eof() && rs.field(QStringLiteral("nome_union")).toString() != first);
    rs.close();
    QCOMPARE(m_list->text(row, 2), first);
    // Both contacts carry key CRF002, so the key column is the same whichever record is used.
    QCOMPARE(m_list->text(row, 5), QStringLiteral("CRF002"));
}

void TestCallLog::reloadKeepsTheSelection()
{
    m_log->Fill_Calls();
    // Before any choice, the fill selects #6.
    QCOMPARE(m_list->selectedKey(), QStringLiteral("#6")); // nothing chosen yet: the newest call
    select(QStringLiteral("#3"));
    // A fifth call inside the range (17:00 on 11 March), so the refresh can be seen: the row count
    // goes from 4 to 5.
    m_db->execMain(QStringLiteral("INSERT INTO tbRDIS_Server (rdis_id, data, call_from) "
                                  "VALUES (9, '2024-03-11 17:00:00', '222')"));
    m_refrescar->trigger();
    QCOMPARE(m_list->rowCount(), 5);
    QCOMPARE(m_list->selectedKey(), QStringLiteral("#3"));
}

void TestCallLog::listIsKeptWhenTheLogCannotBeRead_data()
{
    QTest::addColumn<bool>("serverDown");
    QTest::newRow("main server link down") << true;
    QTest::newRow("query fails") << false;
}

void TestCallLog::listIsKeptWhenTheLogCannotBeRead()
{
    QFETCH(bool, serverDown);
    m_log->Fill_Calls();
    const QStringList before = keys();
    // Reading fails in one of two ways: the link reports the main server down, or the main
    // connection is closed so the query itself fails.
    if (serverDown)
        m_links.mainUp = false;
    else
        m_host->cnMain().close();
    m_log->Fill_Calls();
    QCOMPARE(keys(), before);
    QVERIFY(m_reports.isEmpty());
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestCallLog::tickingRecordsTheCallAsAnswered()
{
    m_log->Fill_Calls();
    const int row = m_list->indexOfKey(QStringLiteral("#2"));
    QVERIFY(recebida(2).isNull());

    // The test sets the mark and then emits rowCheckToggled itself, as a click on the box would.
    m_list->setChecked(row, true);
    Q_EMIT m_list->rowCheckToggled(row, true);
    // Ticking writes 1 and the status text turns to "OK". Unticking writes 0 rather than NULL, and
    // the text goes back to "...".
    QCOMPARE(recebida(2).toInt(), 1);
    QCOMPARE(m_list->text(row, 4), QStringLiteral("OK"));

    m_list->setChecked(row, false);
    Q_EMIT m_list->rowCheckToggled(row, false);
    QCOMPARE(recebida(2).toInt(), 0);
    QCOMPARE(m_list->text(row, 4), QStringLiteral("..."));
    // Only that call is written.
    QCOMPARE(recebida(3).toInt(), 0);
    QCOMPARE(recebida(4).toInt(), 1);
    QVERIFY(recebida(6).isNull());
    QVERIFY(m_reports.isEmpty());
}

void TestCallLog::requestFromACall_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("licUp");
    QTest::addColumn<int>("openedFor");
    QTest::addColumn<bool>("told");
    // #2 comes from contact 1 with key FCB001, that is customer 7. #6 has a key without a
    // contract, so the user is told and nothing opens. #4 matches no contact, so nothing opens and
    // nothing is said. With the application database down, nothing happens at all.
    QTest::newRow("known customer") << QStringLiteral("#2") << true << 7 << false;
    QTest::newRow("contact without a contract") << QStringLiteral("#6") << true << 0 << true;
    QTest::newRow("unknown number") << QStringLiteral("#4") << true << 0 << false;
    QTest::newRow("application database down") << QStringLiteral("#2") << false << 0 << false;
}

void TestCallLog::requestFromACall()
{
    QFETCH(QString, key);
    QFETCH(bool, licUp);
    QFETCH(int, openedFor);
    QFETCH(bool, told);
    m_log->Fill_Calls();
    select(key);
    m_links.licUp = licUp;
    m_registar->trigger();
    // openedFor is 0 in every case where no editor is expected.
    if (openedFor) {
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].clienteMainId, openedFor);
        // A request id of 0 and no close check: the editor is asked for a new request for the
        // customer.
        QCOMPARE(m_opened[0].assistId, 0);
        QVERIFY(!m_opened[0].closeCheck);
    } else {
        QVERIFY(m_opened.isEmpty());
    }
    QCOMPARE(m_ui->calls.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(m_ui->calls[0].text, QStringLiteral("Não é possível determinar o contrato de assistencia "
                                                     "associado a esta chamada telefónica."));
        QCOMPARE(m_ui->calls[0].icon, MsgIcon::Information);
        // The message box title is the main window title that init sets.
        QCOMPARE(m_ui->calls[0].title, QStringLiteral("Orvane - Helvora"));
    }
    QVERIFY(m_reports.isEmpty());
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestCallLog::newCallAfterMidnightMovesTheEndDate()
{
    // The window must be shown and exposed, otherwise minimising it and checking that it was
    // restored would prove nothing.
    m_host->window.resize(640, 480);
    m_host->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_host->window));
    m_log->Fill_Calls();
    select(QStringLiteral("#3"));
    m_host->window.showMinimized();

    // The clock moves past midnight into 12 March, and a new call comes in at 00:00:20.
    m_clock->set(QDateTime(QDate(2024, 3, 12), QTime(0, 0, 30)));
    m_db->execMain(QStringLiteral("INSERT INTO tbRDIS_Server (rdis_id, data, call_from) "
                                  "VALUES (10, '2024-03-12 00:00:20', '912345678')"));
    // The end date is expected to follow the clock's day while the start stays the same. The
    // refill then brings in call 5 (00:00:00 on 12 March), which was out of range before.
    m_log->showNewCall();
    QCOMPARE(m_end->date(), QDate(2024, 3, 12));
    QCOMPARE(m_start->date(), kStart);
    QVERIFY(keys().contains(QStringLiteral("#5")));
    // The newest call is selected, whatever was chosen before.
    QCOMPARE(m_list->selectedKey(), QStringLiteral("#10"));
    // A minimised window is restored when a new call is shown.
    QVERIFY(!(m_host->window.windowState() & Qt::WindowMinimized));
}

void TestCallLog::newCallNotified_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("telephoneOn");
    QTest::addColumn<QString>("summary"); // empty: no notification
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("offersRequest");

    // A known caller: the summary names the number, the body names the contact, and the register
    // action is offered.
    QTest::newRow("known caller") << "912345678" << true << "Chamada de 912345678"
                                  << "Marta Sousa" << true;
    // The body is empty and there is no register action, because no customer can be found for the
    // number.
    QTest::newRow("unknown caller: nothing to register") << "969000111" << true << "Chamada de 969000111"
                                                         << "" << false;
    // When takesCalls is false, no notification is sent at all.
    QTest::newRow("telephone service not ticked") << "912345678" << false << ""
                                                  << "" << false;
}

void TestCallLog::newCallNotified()
{
    QFETCH(QString, from);
    QFETCH(bool, telephoneOn);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(bool, offersRequest);

    // The fake is served for the whole case; its destructor frees the service name again on
    // return.
    ServedNotifications served;
    m_links.takes = telephoneOn;
    // Call 7 is one minute before the clock, so it falls inside the range shown.
    m_db->execMain(QStringLiteral("INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to) "
                                  "VALUES (7, '2024-03-11 17:59:00', '%1', '253000100')")
                       .arg(from));
    m_log->showNewCall();

    if (summary.isEmpty()) {
        // The notification would travel over D-Bus, so the case waits a little before checking
        // that none arrived.
        QTest::qWait(200);
        QCOMPARE(served.fake.notes.size(), 0);
        return;
    }
    // QTRY is needed because Notify reaches the fake asynchronously over the bus.
    QTRY_COMPARE(served.fake.notes.size(), 1);
    const FakeNotifications::Note &note = served.fake.notes.first();
    QCOMPARE(note.summary, summary);
    QCOMPARE(note.body, body);
    QCOMPARE(note.actions.contains(QStringLiteral("Registar pedido de assistência")), offersRequest);
    QVERIFY(note.actions.contains(CallNotifier::kShowAction));
    QCOMPARE(note.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("org.vantora.OrvaneManager"));
    QCOMPARE(m_reports, QList<QStringList>());

    // The next call has a notification of its own: the first may still be acted on.
    QTest::qWait(100);
    m_log->showNewCall();
    QTRY_COMPARE(served.fake.notes.size(), 2);
    // replaces is 0, so the second note is a new one and does not take the place of the first
    // note's id.
    QCOMPARE(served.fake.notes.last().replaces, 0u);
}

void TestCallLog::olderNotificationActsOnItsOwnCall()
{
    // The fake hands out ids from 41 upward, so the first note gets 41 and the second 42.
    ServedNotifications served;
    m_db->execMain(QStringLiteral("INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to) "
                                  "VALUES (7, '2024-03-11 17:59:00', '912345678', '253000100')"));
    m_log->showNewCall();
    QTRY_COMPARE(served.fake.notes.size(), 1);
    QTest::qWait(50); // the first call's notification id is known
    // Another customer calls a few seconds later.
    m_db->execMain(QStringLiteral("INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to) "
                                  "VALUES (8, '2024-03-11 17:59:06', '252400800', '253000100')"));
    m_log->showNewCall();
    QTRY_COMPARE(served.fake.notes.size(), 2);
    QTest::qWait(50);

    // Id 41 belongs to the first note: caller 912345678 is customer 7, and the list moves to call
    // #7.
    Q_EMIT served.fake.ActionInvoked(41u, CallNotifier::kRegisterAction);
    QTRY_COMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().clienteMainId, 7);
    QCOMPARE(m_list->selectedKey(), QStringLiteral("#7"));

    // lastId is now 42, the second note. Its caller 252400800 has key CRF002, which is customer 8.
    Q_EMIT served.fake.ActionInvoked(served.fake.lastId, CallNotifier::kRegisterAction);
    QTRY_COMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.last().clienteMainId, 8);
    QCOMPARE(m_reports, QList<QStringList>());
}

void TestCallLog::notificationActions_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("opened");
    // 41 is the first id the fake hands out. 99 is never issued, so the log must treat it as
    // another program's notification.
    QTest::newRow("register the request") << 41u << CallNotifier::kRegisterAction << 1;
    QTest::newRow("show the window") << 41u << CallNotifier::kShowAction << 0;
    QTest::newRow("another program's notification") << 99u << CallNotifier::kRegisterAction << 0;
}

void TestCallLog::notificationActions()
{
    QFETCH(uint, id);
    QFETCH(QString, action);
    QFETCH(int, opened);

    ServedNotifications served;
    m_db->execMain(QStringLiteral("INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to) "
                                  "VALUES (7, '2024-03-11 17:59:00', '912345678', '253000100')"));
    m_log->showNewCall();
    QTRY_COMPARE(served.fake.notes.size(), 1);
    // The technician looked at another call meanwhile: the action is about the notified one.
    select(QStringLiteral("#3"));
    QTest::qWait(50); // the id of the notification is known once the service has answered

    // The action arrives as a D-Bus signal from the fake, the way a desktop reports a click on a
    // notification button.
    Q_EMIT served.fake.ActionInvoked(id, action);
    if (opened) {
        QTRY_COMPARE(m_opened.size(), opened);
        // As the call log's menu opens it: a new request for the caller's customer.
        QCOMPARE(m_opened.first().clienteMainId, 7);
        QCOMPARE(m_opened.first().assistId, 0);
        QCOMPARE(m_list->selectedKey(), QStringLiteral("#7"));
    } else {
        // For the cases where nothing should open, wait a little and then check that nothing did.
        QTest::qWait(200);
        QCOMPARE(m_opened.size(), 0);
    }
    QCOMPARE(m_reports, QList<QStringList>());
}

void TestCallLog::noNotificationService()
{
    // Nobody may own the notification service name at this point. The earlier cases free it when
    // their ServedNotifications is destroyed.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(CallNotifier::kService).value());
    // With no service on the bus, showing a new call brings no message box, no report and no
    // change of selection.
    m_log->showNewCall();
    QTest::qWait(100);
    QCOMPARE(m_ui->calls.size(), 0);
    QCOMPARE(m_reports, QList<QStringList>());
    QCOMPARE(m_list->selectedKey(), QStringLiteral("#6"));
}

QTEST_MAIN(TestCallLog)
#include "tst_CallLog.moc"
