#include "foundation/db/Connection.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/worktime/WorktimeFixture.h"
#include "worktime/WorkCounter.h"
#include "worktime/WorkingList.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// One workstation: a main window reduced to its work list.
struct Workstation {
    Workstation(const QString &connectionString, const QString &user)
        : host(connectionString, user), working(host, host, widgets())
    {
        // Routes the host's fill request to this station's list, so actions that ask the host for
        // a refresh (such as a resume) reload these rows.
        host.onFillWorking = [this] { working.Fill_Working(); };
    }

    // Sets the six column headers in the order the WorkingList Col* indexes use and builds the
    // menu as Abrir, a separator, Pausa and Terminar. The middle action is the one whose text
    // becomes "Retomar" on a paused row.
    WorkingList::Widgets widgets()
    {
        list.setColumns({QStringLiteral("ID Pedido"), QStringLiteral("Utilizador"),
                         QStringLiteral("Problema"), QStringLiteral("Duração"), QStringLiteral("Técnico"),
                         QStringLiteral("Início")});
        abrir = menu.addAction(QStringLiteral("Abrir"));
        menu.addSeparator();
        pausa = menu.addAction(QStringLiteral("Pausa"));
        terminar = menu.addAction(QStringLiteral("Terminar"));
        return {&list, &todos, &menu, abrir, pausa, terminar};
    }

    // Row keys in display order, so tests can check both membership and position.
    QStringList keys() const
    {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r)
            out << list.keyAt(r);
        return out;
    }
    QString cell(const QString &key, int column) const { return list.text(list.indexOfKey(key), column); }
    // QVERIFY returns only from this helper, so a failed selection is recorded while the calling
    // test keeps running.
    void select(const QString &key) { QVERIFY(list.selectKey(key)); }

    WorkstationHost host;
    ReportList list;
    QCheckBox todos;
    QMenu menu;
    QAction *abrir = nullptr;
    QAction *pausa = nullptr;
    QAction *terminar = nullptr;
    // Must stay after every widget member, because C++ constructs members in declaration order and
    // widgets() hands out their addresses.
    WorkingList working;
};

} // namespace

class TestWorkingList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void fill_data();
    void fill();
    void refreshKeepsPlacesAndSelection();
    void untickingTodosDropsOthers();
    void notConnectedLeavesList();
    void failedFillIsReported();

    void durationText_data();
    void durationText();
    void durationAcrossClockChange();
    void timerShowsCurrentStretch();

    void menu_data();
    void menu();
    void pauseUpdatesRowInPlace();
    void resumeRefreshes();
    void terminate_data();
    void terminate();
    void openAndDoubleClick();

    void twoWorkstationsSeeEachOther();

private:
    void open(int id, const QString &user, const QString &start) const;
    std::unique_ptr<Workstation> station(const QString &user, bool todos);

    // Built once for the whole run. m_db points into it and is cleared before the fixture is
    // destroyed.
    std::unique_ptr<WorkFixture> m_fx;
    TestDatabase *m_db = nullptr;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScriptedUi> m_ui;
    // Every editor request the recording opener has received during the current test.
    QList<EditorRequest> m_opened;
};

void TestWorkingList::initTestCase()
{
    m_fx = std::make_unique<WorkFixture>();
    m_db = &m_fx->db();
}

void TestWorkingList::cleanupTestCase()
{
    m_db = nullptr;
    m_fx.reset();
}

void TestWorkingList::init()
{
    // Resets the fixture and hands it m_clock. The tests below rely on the clock then reading
    // 15-03-2024 10:00:00; for example, 202 started at 09:30 gives the 30 minutes booked on pause.
    m_fx->restore(m_clock);
    m_ui = std::make_unique<ScriptedUi>();
    m_opened.clear();
    // Records requests instead of opening an editor, so tests can check which assist was opened
    // and with which closeCheck.
    setEditorOpener([this](MainHost &, const EditorRequest &r) { m_opened << r; });
    // ana's own running and paused counters, rui's running one.
    open(201, QStringLiteral("rui"), QStringLiteral("'2024-03-15 09:00:00'"));
    open(202, QStringLiteral("ana"), QStringLiteral("'2024-03-15 09:30:00'"));
    // A null start marks the counter as paused while it stays active.
    open(203, QStringLiteral("ana"), QStringLiteral("null"));
}

void TestWorkingList::cleanup()
{
    // The opener lambda captures this, and the global clock points at m_clock. Both are cleared
    // before their owners go, so nothing is left pointing at freed objects.
    setEditorOpener({});
    m_ui.reset();
    setClock(nullptr);
    m_clock.reset();
}

// start is pasted as raw SQL, so callers pass a quoted literal or null. The first arg fills %1 and
// %2, and the second fills the remaining %3; open(202, "ana", "null") gives "... activo_user =
// 'ana', activo_data_inicio = null WHERE assist_id = 202".
void TestWorkingList::open(int id, const QString &user, const QString &start) const
{
    m_db->execLic(
        QStringLiteral("UPDATE tbAssist SET activo = 1, activo_user = '%1', activo_data_inicio = %2 "
                       "WHERE assist_id = %3")
            .arg(user, start)
            .arg(id));
}

std::unique_ptr<Workstation> TestWorkingList::station(const QString &user, bool todos)
{
    auto s = std::make_unique<Workstation>(m_db->licString(), user);
    s->todos.setChecked(todos);
    s->working.Fill_Working();
    return s;
}

void TestWorkingList::fill_data()
{
    QTest::addColumn<bool>("todos");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("own counters") << false << QStringList{"#202", "#203"};
    QTest::newRow("Todos") << true << QStringList{"#201", "#202", "#203"};
}

void TestWorkingList::fill()
{
    QFETCH(bool, todos);
    QFETCH(QStringList, keys);
    auto s = station(QStringLiteral("ana"), todos);
    QStringList got = s->keys(); // in the database's order
    // Sorted because the database order is not part of the rule checked here.
    got.sort();
    QCOMPARE(got, keys);

    const int running = s->list.indexOfKey(QStringLiteral("#202"));
    // Duração shows "..." until the first timer tick. The start is formatted as dd-MM-yyyy
    // HH:mm:ss.
    const QStringList expected = {"202", "Sr. Alves", "Impressora", "...", "ana", "15-03-2024 09:30:00"};
    for (int c = 0; c < expected.size(); ++c)
        QCOMPARE(s->list.text(running, c), expected.at(c));
    QCOMPARE(s->list.iconName(running), WorkingList::runningIcon());
    // Paused work is told apart at a glance, not only by its "...".
    QCOMPARE(s->list.iconName(s->list.indexOfKey(QStringLiteral("#203"))), WorkingList::pausedIcon());
    // The first cell's tooltip names the counter's user.
    QCOMPARE(s->list.model()->index(running, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("ana"));
    // A paused counter has no start: its hidden cell holds a single space.
    QCOMPARE(s->cell(QStringLiteral("#203"), WorkingList::ColInicio), QStringLiteral(" "));
}

// After a refill, rows that vanished are removed, surviving rows keep their places, new ones are
// appended and the selection stays on the same key.
void TestWorkingList::refreshKeepsPlacesAndSelection()
{
    open(206, QStringLiteral("ana"), QStringLiteral("'2024-03-15 09:45:00'"));
    auto s = station(QStringLiteral("ana"), true);
    QStringList expected = s->keys();
    QCOMPARE(expected.size(), 4);
    s->select(QStringLiteral("#203"));
    // A tick before the refresh gives rows real durations, so the later "..." checks show that
    // refreshed rows are reset.
    s->working.Timer4_Timer();

    // Two counters stop at once elsewhere, a new one opens, a running one is renamed.
    m_db->execLic(
        QStringLiteral("UPDATE tbAssist SET activo = 0, activo_data_inicio = null, activo_user = null "
                       "WHERE assist_id IN (201, 202)"));
    open(205, QStringLiteral("rui"), QStringLiteral("'2024-03-15 09:50:00'"));
    m_db->execLic(QStringLiteral("UPDATE tbAssist SET descrit = 'Portátil novo' WHERE assist_id = 206"));
    s->working.Fill_Working();

    expected.removeAll(QStringLiteral("#201"));
    expected.removeAll(QStringLiteral("#202"));
    // New counters go to the end rather than to a database position.
    expected << QStringLiteral("#205");
    QCOMPARE(s->keys(), expected);
    QCOMPARE(s->list.selectedKey(), QStringLiteral("#203"));
    QCOMPARE(s->cell(QStringLiteral("#206"), WorkingList::ColProblema), QStringLiteral("Portátil novo"));
    // Refreshed rows wait for the next tick for their time.
    QCOMPARE(s->cell(QStringLiteral("#206"), WorkingList::ColDuracao), QStringLiteral("..."));
    QCOMPARE(s->cell(QStringLiteral("#205"), WorkingList::ColDuracao), QStringLiteral("..."));
}

void TestWorkingList::untickingTodosDropsOthers()
{
    auto s = station(QStringLiteral("ana"), true);
    QVERIFY(s->keys().contains(QStringLiteral("#201")));
    s->todos.setChecked(false);
    s->working.Fill_Working();
    QVERIFY(!s->keys().contains(QStringLiteral("#201")));
    QCOMPARE(s->keys().size(), 2);
}

void TestWorkingList::notConnectedLeavesList()
{
    auto s = station(QStringLiteral("ana"), false);
    const QStringList before = s->keys();
    // With the connection marked down, Fill_Working must skip the query entirely, so the newly
    // opened 206 must not show up.
    s->host.licUp = false;
    open(206, QStringLiteral("ana"), QStringLiteral("'2024-03-15 09:45:00'"));
    s->working.Fill_Working();
    QCOMPARE(s->keys(), before);
}

void TestWorkingList::failedFillIsReported()
{
    auto s = station(QStringLiteral("ana"), false);
    const QStringList before = s->keys();
    ReportCatcher catcher;
    // Closing the connection makes the query fail. Exactly one report is expected, its third and
    // fourth entries naming frmMain and Fill_Working, with the list untouched and the busy depth
    // back at zero.
    s->host.cnLic().close();
    s->working.Fill_Working();
    QCOMPARE(catcher.reports.size(), 1);
    QCOMPARE(catcher.reports.first().mid(2, 2), (QStringList{"frmMain", "Fill_Working"}));
    QCOMPARE(s->keys(), before);
    QCOMPARE(m_ui->busyDepth, 0);
}

// Under an hour the text is mm:ss, and from an hour on it is hh:mm:ss with hours not wrapped at a
// day: 27*3600+5*60+10 = 97510 s shows "27:05:10". A start ahead of now shows "00:00" instead of a
// negative time.
void TestWorkingList::durationText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << qint64(0) << "00:00";
    QTest::newRow("59:59") << qint64(3599) << "59:59";
    QTest::newRow("one hour") << qint64(3600) << "01:00:00";
    QTest::newRow("past a day, whole hours") << qint64(27 * 3600 + 5 * 60 + 10) << "27:05:10";
    QTest::newRow("start ahead of this clock") << qint64(-5) << "00:00";
}

void TestWorkingList::durationAcrossClockChange()
{
    // A stretch read back from the database (a wall-clock time) shown on a workstation in
    // Lisbon on the night the clocks go forward.
    const TimeZoneScope lisbon("Europe/Lisbon");
    const QDateTime start = *dateValue(QStringLiteral("2024-03-31 00:30:00"));
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2024-03-31 02:30:10"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The wall clock jumps from 01:00 to 02:00, so 00:30 to 02:30:10 is 2:00:10 on the wall but
    // 1:00:10 elapsed. The expected text proves elapsed time is used.
    QCOMPARE(WorkingList::durationText(start, now), QStringLiteral("01:00:10"));
}

void TestWorkingList::durationText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, shown);
    // Starting at 23:00 makes the longer cases cross midnight.
    const QDateTime start(QDate(2024, 3, 15), QTime(23, 0, 0));
    QCOMPARE(WorkingList::durationText(start, start.addSecs(seconds)), shown);
}

void TestWorkingList::timerShowsCurrentStretch()
{
    // Restarts 202 one second after nine. At the 10:00:00 clock that is 3599 s, "59:59"; one more
    // second gives 3600 s and the hour format.
    open(202, QStringLiteral("ana"), QStringLiteral("'2024-03-15 09:00:01'"));
    auto s = station(QStringLiteral("ana"), false);
    s->working.Timer4_Timer();
    QCOMPARE(s->cell(QStringLiteral("#202"), WorkingList::ColDuracao), QStringLiteral("59:59"));
    QCOMPARE(s->cell(QStringLiteral("#203"), WorkingList::ColDuracao), QStringLiteral("..."));
    m_clock->advanceSecs(1);
    s->working.Timer4_Timer();
    QCOMPARE(s->cell(QStringLiteral("#202"), WorkingList::ColDuracao), QStringLiteral("01:00:00"));
}

// Clicking on an item enables all three actions, and clicking empty space disables them. The
// middle label reads Pausa for a running row and Retomar for a paused one.
void TestWorkingList::menu_data()
{
    QTest::addColumn<bool>("itemClicked");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("middle");
    QTest::newRow("running row") << true << "#202" << true << "Pausa";
    QTest::newRow("paused row") << true << "#203" << true << "Retomar";
    QTest::newRow("empty space") << false << "#202" << false << "Pausa";
}

void TestWorkingList::menu()
{
    QFETCH(bool, itemClicked);
    QFETCH(QString, row);
    QFETCH(bool, enabled);
    QFETCH(QString, middle);
    auto s = station(QStringLiteral("ana"), false);
    s->working.Timer4_Timer();
    s->select(row);
    s->working.showMenu(itemClicked, QPoint(10, 10));
    QVERIFY(s->menu.isVisible());
    for (const QAction *a : {s->abrir, s->pausa, s->terminar})
        QCOMPARE(a->isEnabled(), enabled);
    QCOMPARE(s->pausa->text(), middle);
    // Closes the popup so it does not stay open after this data row.
    s->menu.hide();
}

// Pausing updates the row in place without asking the host to refill. It clears the start, resets
// the duration to "...", switches the icon and books 09:30 to 10:00 as 30 minutes for ana.
void TestWorkingList::pauseUpdatesRowInPlace()
{
    auto s = station(QStringLiteral("ana"), false);
    s->working.Timer4_Timer();
    s->select(QStringLiteral("#202"));
    s->pausa->trigger();

    QCOMPARE(s->host.fillWorking, 0);
    QCOMPARE(s->cell(QStringLiteral("#202"), WorkingList::ColInicio).trimmed(), QString());
    QCOMPARE(s->cell(QStringLiteral("#202"), WorkingList::ColDuracao), QStringLiteral("..."));
    QCOMPARE(s->list.iconName(s->list.indexOfKey(QStringLiteral("#202"))), WorkingList::pausedIcon());
    QVERIFY(WorkCounter(s->host.cnLic(), QString()).read(202).paused());
    QCOMPARE(journal(s->host.cnLic(), 202), QStringList{"ana:30"});
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestWorkingList::resumeRefreshes()
{
    auto s = station(QStringLiteral("ana"), false);
    s->select(QStringLiteral("#203"));
    s->pausa->trigger();
    // Resuming goes through one host refill. The new start equals the clock, and the selection
    // survives the reload.
    QCOMPARE(s->host.fillWorking, 1);
    QCOMPARE(s->cell(QStringLiteral("#203"), WorkingList::ColInicio), QStringLiteral("15-03-2024 10:00:00"));
    QCOMPARE(s->list.selectedKey(), QStringLiteral("#203"));
    QCOMPARE(s->list.iconName(s->list.indexOfKey(QStringLiteral("#203"))), WorkingList::runningIcon());
    QVERIFY(WorkCounter(s->host.cnLic(), QString()).read(203).running());
}

// A running counter booked on termination adds its 30 minutes to the total. A paused one has no
// open stretch, so it books nothing. Answering no changes nothing.
void TestWorkingList::terminate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("booked");
    QTest::addColumn<int>("totalAfter");

    QTest::newRow("running, yes") << "#202" << true << "Deseja mesmo terminar o trabalho nº 202 (Sr. Alves) ?"
                                  << QStringList{"ana:30"} << 30;
    QTest::newRow("paused, yes") << "#203" << true << "Deseja mesmo terminar o trabalho nº 203 (Dona Rosa) ?"
                                 << QStringList() << 0;
    QTest::newRow("running, no") << "#202" << false << "Deseja mesmo terminar o trabalho nº 202 (Sr. Alves) ?"
                                 << QStringList() << 0;
}

void TestWorkingList::terminate()
{
    QFETCH(QString, key);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QStringList, booked);
    QFETCH(int, totalAfter);

    auto s = station(QStringLiteral("ana"), false);
    s->select(key);
    // The answer is queued before the trigger, because the scripted UI takes the question's reply
    // from this queue.
    m_ui->questionAnswers.enqueue(yes);
    s->terminar->trigger();

    QCOMPARE(m_ui->calls.size(), 1);
    QCOMPARE(m_ui->calls.first().text, question);
    QCOMPARE(m_ui->calls.first().title, QStringLiteral("Orvane - Helvora"));
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Question);

    // "#202" without its first character gives 202.
    const int id = key.mid(1).toInt();
    const WorkCounter::Row row = WorkCounter(s->host.cnLic(), QString()).read(id);
    QCOMPARE(journal(s->host.cnLic(), id), booked);
    QCOMPARE(row.duracao, qint64(totalAfter));
    if (!yes) {
        QVERIFY(m_opened.isEmpty());
        QVERIFY(s->keys().contains(key));
        QVERIFY(row.running());
        return;
    }
    QVERIFY(!row.running() && !row.paused());
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().assistId, id);
    // Terminating opens the editor with closeCheck set, whereas Abrir and double-click leave it
    // clear.
    QVERIFY(m_opened.first().closeCheck);
    QVERIFY(!s->keys().contains(key));
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestWorkingList::openAndDoubleClick()
{
    auto s = station(QStringLiteral("ana"), false);
    s->list.show();
    // The list must be shown and exposed so visualRect and the double-click hit a real row.
    QVERIFY(QTest::qWaitForWindowExposed(&s->list));
    s->select(QStringLiteral("#203"));
    s->abrir->trigger();
    const QPoint onRow =
        s->list.visualRect(s->list.model()->index(s->list.indexOfKey(QStringLiteral("#202")), 0)).center();
    QTest::mouseDClick(s->list.viewport(), Qt::LeftButton, {}, onRow);

    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.at(0).assistId, 203);
    QCOMPARE(m_opened.at(1).assistId, 202);
    for (const EditorRequest &r : m_opened)
        QVERIFY(!r.closeCheck);
    // Opening changes no counter.
    QVERIFY(WorkCounter(s->host.cnLic(), QString()).read(202).running());

    m_opened.clear();
    // With no rows left, Abrir has no selection and opens nothing.
    s->list.clear();
    s->abrir->trigger();
    QVERIFY(m_opened.isEmpty());
}

void TestWorkingList::twoWorkstationsSeeEachOther()
{
    auto ana = station(QStringLiteral("ana"), false);
    auto rui = station(QStringLiteral("rui"), true);
    QCOMPARE(rui->list.model()->index(rui->list.indexOfKey(QStringLiteral("#202")), 0).data(Qt::ToolTipRole),
             QVariant(QStringLiteral("ana")));

    rui->select(QStringLiteral("#202"));
    // rui pauses ana's counter at 10:00. The 30 minutes are booked to rui, the one who paused, not
    // to the owner.
    rui->pausa->trigger();
    ana->working.Fill_Working();
    ana->working.Timer4_Timer();
    QCOMPARE(ana->cell(QStringLiteral("#202"), WorkingList::ColDuracao), QStringLiteral("..."));

    m_clock->advanceSecs(600);
    ana->select(QStringLiteral("#202"));
    ana->pausa->trigger(); // resumes what rui paused
    rui->working.Fill_Working();
    rui->working.Timer4_Timer();
    // ana resumed at 10:10 and the clock has not moved since, so the new stretch reads "00:00".
    // The journal still holds only rui's entry, so resuming books nothing.
    QCOMPARE(rui->cell(QStringLiteral("#202"), WorkingList::ColDuracao), QStringLiteral("00:00"));
    QCOMPARE(journal(ana->host.cnLic(), 202), QStringList{"rui:30"});
}

QTEST_MAIN(TestWorkingList)
#include "tst_WorkingList.moc"
