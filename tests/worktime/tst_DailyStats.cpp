/*
 * Tests the daily statistics pane: the SQL it builds for a technician or for unassigned work on a
 * day, and what a fill shows. The checks cover row count, the hours kept in the total box's tag
 * and text, the cells and icon of a row, the selection kept across a refill, a pane left as it was
 * while the licence server is down, a reported failure, and a refresh when the calendar is used.
 * Every case starts from the restored fixture with a stopped clock at fixtureNow() and a fresh
 * ScriptedUi. Bookings are written straight into tbAssist_Details through book(), and Pane then
 * builds the widgets and fills them once.
 */
#include "foundation/db/Connection.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/ListFill.h"
#include "foundation/ui/ReportList.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/worktime/WorktimeFixture.h"
#include "worktime/DailyStats.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// The statistics pane of one workstation.
struct Pane {
    // The member order matters here: stats is declared after the widgets, so widgets() runs during
    // its construction only after the combo, date edit, list and total box already exist.
    Pane(const QString &connectionString, const QString &user)
        : host(connectionString, user), stats(host, host, widgets())
    {
        // Fills the technician combo with every username, with user_id as the item data, read
        // through the host's licence connection.
        ControlFill(&technician, QStringLiteral("SELECT * FROM tbUsers ORDER BY username"),
                    QStringLiteral("username"), QStringLiteral("user_id"), host.cnLic(), true);
        // findText returns -1 for a user missing from tbUsers, as in the "Administrador" case. The
        // combo is then left with no selection, and the pane lists unassigned bookings.
        technician.setCurrentIndex(technician.findText(user, Qt::MatchExactly));
        // The date is set before the connection below, so setting it does not start a fill. pane()
        // fills explicitly.
        day.setDate(fixtureNow().date());
        // As the main window does: a change of day refreshes.
        QObject::connect(&day, &QDateEdit::dateChanged, &stats, &DailyStats::Fill_Stats);
    }

    DailyStats::Widgets widgets()
    {
        // The column order fixes the cell indexes that rowShowsBookingAndRequest checks: 0 is the
        // booking date, 1 its minutes and 7 the request's technician.
        list.setColumns({QStringLiteral("Data"), QStringLiteral("Duracao"), QStringLiteral("Cliente"),
                         QStringLiteral("Utilizador"), QStringLiteral("Descrição do Problema"),
                         QStringLiteral("Status"), QStringLiteral("Data Fecho"), QStringLiteral("Técnico")});
        // As the main window makes it.
        day.setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        // QDateEdit gives a calendarWidget() only while the popup is on, and
        // pickingTheDayAgainRefreshes needs that widget.
        day.setCalendarPopup(true);
        return {&technician, &day, &list, &total};
    }

    // The numeric total is read from the control's tag, which is kept apart from the formatted
    // text that total() compares against numberText.
    double hours() const { return controlTag(&total).toDouble(); }

    WorkstationHost host;
    QComboBox technician;
    QDateEdit day;
    ReportList list;
    QLineEdit total;
    // Must stay the last member, so that it is constructed after, and destroyed before, the
    // widgets it was handed.
    DailyStats stats;
};

} // namespace

class TestDailyStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statsSql_data();
    void statsSql();
    void total_data();
    void total();
    void rowShowsBookingAndRequest_data();
    void rowShowsBookingAndRequest();
    void userWithoutEntrySeesUnassigned();
    void refillKeepsSelection();
    void notConnectedLeavesPane();
    void failedFillIsReported();
    void pickingTheDayAgainRefreshes();

private:
    // "tecnico|yyyy-MM-dd HH:mm:ss|minutes[|assist_id]"; "null" for a missing value.
    void book(const QString &booking) const;
    std::unique_ptr<Pane> pane(const QString &user);

    // Built once for the whole program in initTestCase and restored before every case.
    std::unique_ptr<WorkFixture> m_fx;
    // Points into m_fx and is not owned, so it is cleared before m_fx is destroyed.
    TestDatabase *m_db = nullptr;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScriptedUi> m_ui;
};

void TestDailyStats::initTestCase()
{
    m_fx = std::make_unique<WorkFixture>();
    m_db = &m_fx->db();
}

void TestDailyStats::cleanupTestCase()
{
    // Cleared first, because it points into the fixture that is destroyed next.
    m_db = nullptr;
    m_fx.reset();
}

void TestDailyStats::init()
{
    // Restores the snapshot and installs a new clock, so earlier bookings and time changes do not
    // leak into this case.
    m_fx->restore(m_clock);
    m_ui = std::make_unique<ScriptedUi>();
}

void TestDailyStats::cleanup()
{
    m_ui.reset();
    // The global clock is cleared before the clock it points to is destroyed.
    setClock(nullptr);
    m_clock.reset();
}

void TestDailyStats::book(const QString &booking) const
{
    // Fields are tecnico, date, minutes and an optional request id; a missing fourth field
    // defaults to request 202.
    const QStringList f = booking.split(QLatin1Char('|'));
    const auto quoted = [](const QString &v) {
        // "null" stays unquoted so that it is stored as SQL NULL. The minutes field is never
        // quoted, so "null" there is also NULL.
        return v == QLatin1String("null") ? v : QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    // For example, "ana|2024-03-15 09:00:00|20" inserts (202, '2024-03-15 09:00:00', 'ana', 20),
    // and "null|...|30" stores a NULL tecnico.
    m_db->execLic(
        QStringLiteral("INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (%1, %2, "
                       "%3, %4)")
            .arg(f.value(3, QStringLiteral("202")), quoted(f.at(1)), quoted(f.at(0)), f.at(2)));
}

std::unique_ptr<Pane> TestDailyStats::pane(const QString &user)
{
    // Each call builds a new pane connected to the fixture database and fills it once, so the case
    // sees the bookings made before the call.
    auto p = std::make_unique<Pane>(m_db->licString(), user);
    p->stats.Fill_Stats();
    return p;
}

void TestDailyStats::statsSql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // The LEFT JOIN keeps bookings whose request no longer exists, and the "request gone" rows
    // depend on that.
    const QString select = QStringLiteral(
        "SELECT tbAssist_Details.id, tbAssist_Details.data as data_detail, tbAssist_Details.duracao as "
        "duracao_detail, tbAssist_Details.tecnico as tecnico_detail, vwAssist_software.* FROM "
        "tbAssist_Details LEFT "
        "JOIN vwAssist_software ON tbAssist_Details.assist_id = vwAssist_software.assist_id WHERE ");
    // The day is the half-open range from D 00:00 to D+1 00:00, written with CONVERT style 102.
    const QString range =
        QStringLiteral(" AND tbAssist_Details.data >= CONVERT(DATETIME,'2024-03-15 00:00:00',102) "
                       "AND tbAssist_Details.data < CONVERT(DATETIME,'2024-03-16 00:00:00',102)");
    QTest::newRow("technician") << DailyStats::statsSql(QStringLiteral("ana"), QDate(2024, 3, 15))
                                << select + "tbAssist_Details.tecnico = 'ana'" + range;
    // With no technician the filter is "is null" and not an equality with an empty name, so
    // unassigned rows match.
    QTest::newRow("none") << DailyStats::statsSql(std::nullopt, QDate(2024, 3, 15))
                          << select + "tbAssist_Details.tecnico is null" + range;
}

void TestDailyStats::statsSql()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(sql, expected);
}

// Hours are the summed minutes over 60, and they must already be rounded to two places: 20 min
// gives 0.33, and the comparison would not accept 0.3333. 20+25+45 = 90 min gives 1.5.
void TestDailyStats::total_data()
{
    QTest::addColumn<QStringList>("bookings");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("hours");

    QTest::newRow("20 + 25 + 45") << QStringList{"ana|2024-03-15 09:00:00|20", "ana|2024-03-15 11:00:00|25",
                                                 "ana|2024-03-15 15:00:00|45"}
                                  << 3 << 1.5;
    QTest::newRow("3 x 10") << QStringList{"ana|2024-03-15 09:00:00|10", "ana|2024-03-15 10:00:00|10",
                                           "ana|2024-03-15 11:00:00|10"}
                            << 3 << 0.5;
    // The negative booking is subtracted: 60 - 30 = 30 min, or 0.5 h.
    QTest::newRow("correction of -30")
        << QStringList{"ana|2024-03-15 09:00:00|60", "ana|2024-03-15 12:00:00|-30"} << 2 << 0.5;
    QTest::newRow("a third of an hour") << QStringList{"ana|2024-03-15 09:00:00|20"} << 1 << 0.33;
    // The day is [D 00:00, D+1 00:00): its last minute counts, the next midnight does not.
    QTest::newRow("day's bounds") << QStringList{"ana|2024-03-15 00:00:00|30", "ana|2024-03-15 23:59:00|30",
                                                 "ana|2024-03-15 23:59:30|45", "ana|2024-03-15 23:59:59|15",
                                                 "ana|2024-03-14 23:59:59|60", "ana|2024-03-16 00:00:00|60"}
                                  << 4 << 2.0;
    // Only the 15 minutes of 'ana' count, giving 0.25 h. Bookings by other technicians and
    // unassigned ones are not listed.
    QTest::newRow("others' and unassigned")
        << QStringList{"rui|2024-03-15 09:00:00|30", "null|2024-03-15 09:00:00|30",
                       "ana|2024-03-15 09:00:00|15"}
        << 1 << 0.25;
    // A booking with NULL minutes is still listed as a row but adds nothing: 2 rows, 30 min, 0.5
    // h.
    QTest::newRow("no minutes") << QStringList{"ana|2024-03-15 09:00:00|null", "ana|2024-03-15 09:30:00|30"}
                                << 2 << 0.5;
    // Request 999 does not exist, yet the booking is still listed and counted.
    QTest::newRow("request gone") << QStringList{"ana|2024-03-15 09:00:00|30|999"} << 1 << 0.5;
    QTest::newRow("nothing booked") << QStringList() << 0 << 0.0;
}

void TestDailyStats::total()
{
    QFETCH(QStringList, bookings);
    QFETCH(int, rows);
    QFETCH(double, hours);
    // All bookings are written before the pane exists, so its single fill sees all of them.
    for (const QString &b : bookings)
        book(b);
    auto p = pane(QStringLiteral("ana"));
    QCOMPARE(p->list.rowCount(), rows);
    QCOMPARE(p->hours(), hours);
    QCOMPARE(p->total.text(), numberText(hours));
    // Whatever busy state the fill pushed on the scripted UI must be popped again by the time it
    // returns.
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestDailyStats::rowShowsBookingAndRequest_data()
{
    // Only booking 202 is expected to give icon "3"; the icon follows the request's priority (1
    // gives "4", 2 gives "3", 3 gives "2"), and a closed request gives "1".
    QTest::addColumn<int>("assistId");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("icon");
    // The booking belongs to 'ana', but column 7 shows the technician of the request, 'rui'. Empty
    // cells show as a single space, as with the missing closing date. The status text comes from
    // the open request with priority 1 as of the fixture day.
    QTest::newRow("P1, someone else's request") << 201 << QStringList{"15-03-2024 09:15:00",
                                                                      "40",
                                                                      "Farmácia Central",
                                                                      "Dona Rosa",
                                                                      "Servidor parado",
                                                                      "Em atraso",
                                                                      " ",
                                                                      "rui"}
                                                << "4";
    // An empty cell list makes the case check only the key and the icon.
    QTest::newRow("P2") << 202 << QStringList{} << "3";
    QTest::newRow("P3") << 203 << QStringList{} << "2";
    QTest::newRow("closed") << 204 << QStringList{} << "1";
    // With no request joined, only the booking's date and minutes are filled in, and there is no
    // icon.
    QTest::newRow("request gone") << 999
                                  << QStringList{"15-03-2024 09:15:00", "40", " ", " ", " ", " ", " ", " "}
                                  << "";
}

void TestDailyStats::rowShowsBookingAndRequest()
{
    QFETCH(int, assistId);
    QFETCH(QStringList, cells);
    QFETCH(QString, icon);
    book(QStringLiteral("ana|2024-03-15 09:15:00|40|") + QString::number(assistId));
    auto p = pane(QStringLiteral("ana"));
    QCOMPARE(p->list.rowCount(), 1);
    // The booking written above is the only row, so MAX(id) is its id, and the list keys each row
    // "#" followed by that id.
    const QString key =
        QStringLiteral("#") +
        scalar(p->host.cnLic(), QStringLiteral("SELECT MAX(id) FROM tbAssist_Details")).toString();
    QCOMPARE(p->list.keyAt(0), key);
    QCOMPARE(p->list.iconName(0), icon);
    for (int c = 0; c < cells.size(); ++c)
        QCOMPARE(p->list.text(0, c), cells.at(c));
}

// The unknown user leaves the combo without a selection, so only the unassigned 30-minute row is
// listed, giving 0.5 h. The 15-minute booking of 'ana' is not counted.
void TestDailyStats::userWithoutEntrySeesUnassigned()
{
    book(QStringLiteral("null|2024-03-15 09:00:00|30"));
    book(QStringLiteral("ana|2024-03-15 09:00:00|15"));
    auto p = pane(QStringLiteral("Administrador"));
    QCOMPARE(p->technician.currentIndex(), -1);
    QCOMPARE(p->list.rowCount(), 1);
    QCOMPARE(p->list.text(0, 1), QStringLiteral("30"));
    QCOMPARE(p->hours(), 0.5);
}

void TestDailyStats::refillKeepsSelection()
{
    book(QStringLiteral("ana|2024-03-15 09:00:00|30"));
    book(QStringLiteral("ana|2024-03-15 10:00:00|30"));
    auto p = pane(QStringLiteral("ana"));
    // Row 1 is the 10:00 booking. The list is keyed by booking id, so the selection must follow
    // that key after the refill adds the 11:00 row.
    const QString key = p->list.keyAt(1);
    p->list.setCurrentRow(1);
    book(QStringLiteral("ana|2024-03-15 11:00:00|30"));
    p->stats.Fill_Stats();
    QCOMPARE(p->list.rowCount(), 3);
    QCOMPARE(p->list.selectedKey(), key);
    QCOMPARE(p->hours(), 1.5);
}

void TestDailyStats::notConnectedLeavesPane()
{
    book(QStringLiteral("ana|2024-03-15 09:00:00|30"));
    auto p = pane(QStringLiteral("ana"));
    // With the licence link reported down, a fill must leave the list and total as they were:
    // still 1 row and 0.5 h, although a second booking now exists.
    p->host.licUp = false;
    book(QStringLiteral("ana|2024-03-15 10:00:00|30"));
    p->stats.Fill_Stats();
    QCOMPARE(p->list.rowCount(), 1);
    QCOMPARE(p->hours(), 0.5);
}

void TestDailyStats::failedFillIsReported()
{
    auto p = pane(QStringLiteral("ana"));
    ReportCatcher catcher;
    // Closing the connection makes the next fill fail partway. The failure must produce exactly
    // one report, naming frmMain and Fill_Stats in fields 2 and 3, and the busy depth must still
    // return to 0.
    p->host.cnLic().close();
    p->stats.Fill_Stats();
    QCOMPARE(catcher.reports.size(), 1);
    QCOMPARE(catcher.reports.first().mid(2, 2), (QStringList{"frmMain", "Fill_Stats"}));
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestDailyStats::pickingTheDayAgainRefreshes()
{
    book(QStringLiteral("ana|2024-03-15 09:00:00|30"));
    auto p = pane(QStringLiteral("ana"));
    QCOMPARE(p->list.rowCount(), 1);
    book(QStringLiteral("ana|2024-03-15 10:00:00|30"));

    // The same day picked in the calendar: the date does not change, the list is reloaded.
    QCalendarWidget *calendar = p->day.calendarWidget();
    QVERIFY(calendar);
    // Clicking the date already shown does not emit dateChanged, so only the pane's handling of
    // the calendar signals can cause this reload. QTRY_COMPARE waits in case the refresh is
    // queued.
    emit calendar->clicked(p->day.date());
    QTRY_COMPARE(p->list.rowCount(), 2);
    QCOMPARE(p->hours(), 1.0);

    book(QStringLiteral("ana|2024-03-15 11:00:00|30"));
    // The activated signal must refresh the list in the same way as clicked does.
    emit calendar->activated(p->day.date());
    QTRY_COMPARE(p->list.rowCount(), 3);

    // Another day picked in the calendar shows that day.
    book(QStringLiteral("ana|2024-03-14 11:00:00|15"));
    // The calendar's selection is moved before the click, so the edit takes the 14th. Only the
    // 15-minute booking on that day is then listed, giving 0.25 h.
    calendar->setSelectedDate(QDate(2024, 3, 14));
    emit calendar->clicked(QDate(2024, 3, 14));
    QTRY_COMPARE(p->list.rowCount(), 1);
    QCOMPARE(p->hours(), 0.25);
}

QTEST_MAIN(TestDailyStats)
#include "tst_DailyStats.moc"
