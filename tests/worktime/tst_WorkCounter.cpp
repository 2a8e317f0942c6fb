/*
 * Tests WorkCounter, the per-request work timer stored in tbAssist and journaled in
 * tbAssist_Details, always on request 202. Pure checks cover the rounding of elapsed minutes and
 * the exact SQL text of each statement. The other cases set the stored state with raw UPDATEs and
 * act through editorToggle, pauseOrResume(State) and terminate. They check the booking rules, such
 * as the 15-minute minimum on stopping, that the journal always sums to the total, that a failed
 * statement leaves nothing half done, what happens when two workstations act at once, and
 * daylight-saving changes. Each case restores the fixture, installs a clock at fixtureNow() and
 * opens a new connection.
 */
#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/sqltext/ValueText.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/worktime/WorktimeFixture.h"
#include "worktime/WorkCounter.h"

#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Request 202 is open in the seed data with duracao 0 and no counter.
constexpr int kId = 202;

// Builds a time on the fixture's day.
QDateTime at(int h, int m, int s = 0)
{
    return QDateTime(fixtureNow().date(), QTime(h, m, s));
}

} // namespace

class TestWorkCounter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void elapsedMinutes_data();
    void elapsedMinutes();
    void statements_data();
    void statements();

    void stopBooking_data();
    void stopBooking();
    void tickFollowsStoredState_data();
    void tickFollowsStoredState();
    void pauseBooksWithoutMinimumThenTerminate();
    void untickWhilePausedBooksNothing();
    void resumeKeepsOpener();
    void stoppedElsewhereIsNotResumed();
    void missingRequestChangesNothing();
    void unreadableStartFailsWithoutBooking();
    void twoConnectionsShareOneCounter();

    void journalEqualsTotal_data();
    void journalEqualsTotal();
    void failureLeavesNothingHalfDone_data();
    void failureLeavesNothingHalfDone();
    void twoWorkstationsActAtOnce_data();
    void twoWorkstationsActAtOnce();
    void daylightSavingChange_data();
    void daylightSavingChange();

private:
    void setCounter(const QString &assignments) const;
    // One counter action by name: "tick", "untick", "pause" (pause or resume), "terminate".
    void act(WorkCounter &counter, const QString &action) const;
    // activo|start|user|total of the request, to compare states.
    QString state();
    qint64 journalSum();
    WorkCounter::Row row() { return WorkCounter(*m_cn, QString()).read(kId); }

    std::unique_ptr<WorkFixture> m_fx;
    TestDatabase *m_db = nullptr;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<Connection> m_cn;
};

void TestWorkCounter::initTestCase()
{
    // Without a ready backend nothing is built.
    if (!testBackendReady())
        return;
    m_fx = std::make_unique<WorkFixture>();
    m_db = &m_fx->db();
}

void TestWorkCounter::cleanupTestCase()
{
    m_db = nullptr;
    m_fx.reset();
}

void TestWorkCounter::init()
{
    // The connection is opened only after the restore, because the restore replaces the database
    // file it must open.
    m_fx->restore(m_clock);
    m_cn = std::make_unique<Connection>();
    m_cn->open(m_db->licString());
}

void TestWorkCounter::cleanup()
{
    // The connection closes before the clock it may read is removed.
    m_cn.reset();
    setClock(nullptr);
    m_clock.reset();
}

void TestWorkCounter::setCounter(const QString &assignments) const
{
    // Assignments go in unchanged, so a case can set any mix of activo, start, user and total on
    // request 202.
    m_db->execLic(QStringLiteral("UPDATE tbAssist SET ") + assignments +
                  QStringLiteral(" WHERE assist_id = ") + QString::number(kId));
}

void TestWorkCounter::elapsedMinutes_data()
{
    // Seconds are divided by 60 and rounded half to even: 30 s is 0.5, which gives 0; 90 s is 1.5,
    // giving 2; 150 s is 2.5, giving 2; and 210 s is 3.5, giving 4.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("minutes");
    QTest::newRow("none") << 0 << qint64(0);
    QTest::newRow("29 s") << 29 << qint64(0);
    QTest::newRow("30 s, half to even 0") << 30 << qint64(0);
    QTest::newRow("31 s") << 31 << qint64(1);
    QTest::newRow("90 s, half to even 2") << 90 << qint64(2);
    QTest::newRow("150 s, half to even 2") << 150 << qint64(2);
    QTest::newRow("210 s, half to even 4") << 210 << qint64(4);
    QTest::newRow("over midnight") << 3 * 3600 << qint64(180);
    // A start 90 s ahead of now gives -1.5, which rounds half to even to -2.
    QTest::newRow("start ahead by 90 s") << -90 << qint64(-2);
}

void TestWorkCounter::elapsedMinutes()
{
    QFETCH(int, seconds);
    QFETCH(qint64, minutes);
    // The start is 22:30, so the three-hour row crosses midnight into the next day and must still
    // give 180.
    const QDateTime start = at(22, 30);
    QCOMPARE(WorkCounter::elapsedMinutes(start, start.addSecs(seconds)), minutes);
}

void TestWorkCounter::statements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const QDateTime n(QDate(2024, 3, 15), QTime(9, 5, 7));
    // Each statement is compared as exact text, spacing included. The journal insert has two
    // spaces after the id and a trailing space.
    QTest::newRow("read") << WorkCounter::readSql(7)
                          << "SELECT *, GETDATE() as CDATA FROM tbAssist WHERE assist_id = 7";
    QTest::newRow("reset")
        << WorkCounter::resetSql(7)
        << "UPDATE tbAssist SET activo = 0, activo_data_inicio = null, activo_user = null WHERE "
           "assist_id = 7";
    // With no time given, the start comes from the server's GETDATE(); with a time, it is written
    // as a CONVERT literal in style 102.
    QTest::newRow("start on server clock") << WorkCounter::startSql(7, QStringLiteral("ana"), std::nullopt)
                                           << "UPDATE tbAssist SET activo = 1, activo_data_inicio = "
                                              "GETDATE(), activo_user = 'ana' WHERE assist_id = 7";
    QTest::newRow("start on workstation clock") << WorkCounter::startSql(7, QStringLiteral("ana"), n)
                                                << "UPDATE tbAssist SET activo = 1, activo_data_inicio = "
                                                   "CONVERT(DATETIME,'2024-03-15 09:05:07',102), "
                                                   "activo_user = 'ana' WHERE assist_id = 7";
    // An apostrophe in a name is written as CHAR(39) between two quoted parts, not doubled.
    QTest::newRow("start, name with apostrophe")
        << WorkCounter::startSql(7, QStringLiteral("O'Neil"), std::nullopt)
        << "UPDATE tbAssist SET activo = 1, activo_data_inicio = GETDATE(), activo_user = 'O' + CHAR(39) + "
           "'Neil' "
           "WHERE assist_id = 7";
    QTest::newRow("total") << WorkCounter::totalSql(7, 103)
                           << "UPDATE tbAssist SET duracao = 103 WHERE assist_id = 7";
    // Paused is stored as activo 1 with a NULL start. The opener's user is left in place.
    QTest::newRow("pause") << WorkCounter::pauseSql(7)
                           << "UPDATE tbAssist SET activo = 1, activo_data_inicio = null WHERE assist_id = 7";
    QTest::newRow("resume")
        << WorkCounter::resumeSql(7, n)
        << "UPDATE tbAssist SET activo = 1, activo_data_inicio = CONVERT(DATETIME,'2024-03-15 "
           "09:05:07',102) WHERE assist_id = 7";
    QTest::newRow("journal")
        << WorkCounter::journalSql(7, QStringLiteral("ana"), 15)
        << "INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (7,  "
           "GETDATE(), 'ana', 15) ";
    // An empty technician is stored as NULL, and a negative number of minutes is written as given.
    QTest::newRow("journal, empty name is null") << WorkCounter::journalSql(7, QString(), -30)
                                                 << "INSERT INTO tbAssist_Details (assist_id, data, tecnico, "
                                                    "duracao) VALUES (7,  GETDATE(), null, -30) ";
}

void TestWorkCounter::statements()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(sql, expected);
}

void TestWorkCounter::stopBooking_data()
{
    // Stopping rounds the stretch to minutes; a stretch that rounds to 0 books nothing and returns
    // nullopt. Otherwise the new total is at least 15, and the journal books only what the total
    // gained: 12 + 3 = 15 books 3, 0 + 5 = 5 rises to 15 and books 15.
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("expectedTotal");
    QTest::addColumn<QStringList>("expectedJournal");
    QTest::addColumn<int>("shown"); // -1: nothing booked, the box keeps its value

    QTest::newRow("20 s books nothing") << "0" << 20 << 0 << QStringList() << -1;
    QTest::newRow("30 s rounds to 0") << "40" << 30 << 40 << QStringList() << -1;
    QTest::newRow("5 min on 0 books 15") << "0" << 300 << 15 << QStringList{"ana:15"} << 15;
    // The journal says what the total gained: 15 - 10, not the minimum itself.
    QTest::newRow("3 min on 10 books 5") << "10" << 180 << 15 << QStringList{"ana:5"} << 15;
    QTest::newRow("3 min on 12 books 3") << "12" << 180 << 15 << QStringList{"ana:3"} << 15;
    QTest::newRow("3 min on 100") << "100" << 180 << 103 << QStringList{"ana:3"} << 103;
    QTest::newRow("90 s rounds to 2") << "20" << 90 << 22 << QStringList{"ana:2"} << 22;
    // A NULL total counts as 0, and 20 minutes is already over the minimum, so the new total is
    // 20.
    QTest::newRow("never timed, 20 min") << "null" << 1200 << 20 << QStringList{"ana:20"} << 20;
}

void TestWorkCounter::stopBooking()
{
    QFETCH(QString, total);
    QFETCH(int, seconds);
    QFETCH(int, expectedTotal);
    QFETCH(QStringList, expectedJournal);
    QFETCH(int, shown);

    setCounter(QStringLiteral("activo = 0, duracao = ") + total);
    WorkCounter counter(*m_cn, QStringLiteral("ana"));
    // Ticking a stopped counter starts it, books nothing and returns nullopt.
    QCOMPARE(counter.editorToggle(kId, true), std::nullopt);
    QVERIFY(row().running());
    m_clock->advanceSecs(seconds);

    const std::optional<qint64> result = counter.editorToggle(kId, false);
    QCOMPARE(result.value_or(-1), qint64(shown));
    const WorkCounter::Row after = row();
    QCOMPARE(after.duracao, qint64(expectedTotal));
    QCOMPARE(after.activo.toInt(), 0);
    QVERIFY(after.inicio.isNull());
    QVERIFY(after.user.isNull());
    QCOMPARE(journal(*m_cn, kId), expectedJournal);
    // The booking's date comes from GETDATE(), which reads the same stopped clock, so it equals
    // fixtureNow() plus the time the clock was advanced.
    if (!expectedJournal.isEmpty()) {
        // Booked at the end of the stretch, on the server clock.
        QCOMPARE(dateValue(scalar(*m_cn, QStringLiteral("SELECT data FROM tbAssist_Details"))),
                 std::optional(fixtureNow().addSecs(seconds)));
    }
}

void TestWorkCounter::tickFollowsStoredState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("runningAfter");
    QTest::addColumn<QString>("startAfter");
    QTest::addColumn<QString>("userAfter");

    // Ticking an unstarted or stopped counter starts it at the clock's 10:00 for the acting user.
    QTest::newRow("never timed, tick starts") << "activo = null" << true << true << "2024-03-15 10:00:00"
                                              << "ana";
    QTest::newRow("stopped, tick starts") << "activo = 0" << true << true << "2024-03-15 10:00:00"
                                          << "ana";
    // Loading a running request ticks the box: the stored stretch goes on untouched.
    QTest::newRow("running, tick changes nothing")
        << "activo = 1, activo_data_inicio = '2024-03-15 08:00:00', activo_user = 'rui'" << true << true
        << "2024-03-15 08:00:00"
        << "rui";
    // An empty expected start and user stand for NULL: the counter stays stopped.
    QTest::newRow("stopped, untick changes nothing") << "activo = 0" << false << false << ""
                                                     << "";
}

void TestWorkCounter::tickFollowsStoredState()
{
    QFETCH(QString, state);
    QFETCH(bool, ticked);
    QFETCH(bool, runningAfter);
    QFETCH(QString, startAfter);
    QFETCH(QString, userAfter);

    setCounter(state);
    WorkCounter(*m_cn, QStringLiteral("ana")).editorToggle(kId, ticked);
    const WorkCounter::Row after = row();
    QCOMPARE(after.running(), runningAfter);
    QCOMPARE(after.user.toString(), userAfter);
    QCOMPARE(dateValue(after.inicio), dateValue(startAfter));
    QVERIFY(journal(*m_cn, kId).isEmpty());
}

// A pause books the 5 minutes as they are, without raising them to the minimum, and keeps the
// opener as the user. Terminating while paused then adds nothing for the 40 paused minutes.
void TestWorkCounter::pauseBooksWithoutMinimumThenTerminate()
{
    WorkCounter ana(*m_cn, QStringLiteral("ana"));
    ana.editorToggle(kId, true);
    m_clock->advanceSecs(5 * 60);
    QCOMPARE(ana.pauseOrResumeState(kId), WorkCounter::PauseResult::Paused);

    WorkCounter::Row paused = row();
    QVERIFY(paused.paused());
    QCOMPARE(paused.duracao, qint64(5));
    QCOMPARE(paused.user.toString(), QStringLiteral("ana"));
    QCOMPARE(journal(*m_cn, kId), QStringList{"ana:5"});

    m_clock->advanceSecs(40 * 60); // paused time counts for nothing
    QVERIFY(ana.terminate(kId));
    const WorkCounter::Row stopped = row();
    QCOMPARE(stopped.duracao, qint64(5));
    QCOMPARE(stopped.activo.toInt(), 0);
    QVERIFY(stopped.user.isNull());
    QCOMPARE(journal(*m_cn, kId), QStringList{"ana:5"});
}

// Unticking a paused counter stops it and clears the user, and it books nothing, because no
// stretch is running.
void TestWorkCounter::untickWhilePausedBooksNothing()
{
    setCounter(QStringLiteral("activo = 1, activo_data_inicio = null, activo_user = 'ana', duracao = 7"));
    QCOMPARE(WorkCounter(*m_cn, QStringLiteral("ana")).editorToggle(kId, false), std::nullopt);
    const WorkCounter::Row after = row();
    QCOMPARE(after.activo.toInt(), 0);
    QVERIFY(after.user.isNull());
    QCOMPARE(after.duracao, qint64(7));
    QVERIFY(journal(*m_cn, kId).isEmpty());
}

// 'rui' pauses the counter that 'ana' started, so the 20 minutes are booked to 'rui'. Resuming
// restarts the stretch at the clock's current time, 80 minutes after 10:00, while 'ana' stays the
// user.
void TestWorkCounter::resumeKeepsOpener()
{
    WorkCounter(*m_cn, QStringLiteral("ana")).editorToggle(kId, true);
    m_clock->advanceSecs(20 * 60);
    WorkCounter rui(*m_cn, QStringLiteral("rui"));
    QCOMPARE(rui.pauseOrResumeState(kId), WorkCounter::PauseResult::Paused);
    m_clock->advanceSecs(60 * 60);
    QCOMPARE(rui.pauseOrResumeState(kId), WorkCounter::PauseResult::Resumed);

    const WorkCounter::Row resumed = row();
    QVERIFY(resumed.running());
    QCOMPARE(resumed.user.toString(), QStringLiteral("ana"));
    QCOMPARE(dateValue(resumed.inicio), std::optional(m_clock->now()));
    // The minutes count for whoever paused.
    QCOMPARE(journal(*m_cn, kId), QStringList{"rui:20"});
}

// The Stopped result tells the caller that the counter was stopped elsewhere. The pause entry must
// not restart it, and the total stays 30.
void TestWorkCounter::stoppedElsewhereIsNotResumed()
{
    setCounter(QStringLiteral("activo = 0, duracao = 30"));
    QCOMPARE(WorkCounter(*m_cn, QStringLiteral("ana")).pauseOrResumeState(kId),
             WorkCounter::PauseResult::Stopped);
    const WorkCounter::Row after = row();
    QCOMPARE(after.activo.toInt(), 0);
    QVERIFY(after.inicio.isNull());
    QCOMPARE(after.duracao, qint64(30));
}

// For a request that does not exist, every entry point reports that it was not found and writes
// nothing: no counter opens and no journal row appears.
void TestWorkCounter::missingRequestChangesNothing()
{
    WorkCounter counter(*m_cn, QStringLiteral("ana"));
    QVERIFY(!counter.read(999).found);
    QCOMPARE(counter.editorToggle(999, true), std::nullopt);
    QCOMPARE(counter.pauseOrResumeState(999), WorkCounter::PauseResult::NotFound);
    QVERIFY(!counter.terminate(999));
    QCOMPARE(scalar(*m_cn, QStringLiteral("SELECT COUNT(*) FROM tbAssist WHERE activo <> 0")).toInt(), 0);
    QCOMPARE(scalar(*m_cn, QStringLiteral("SELECT COUNT(*) FROM tbAssist_Details")).toInt(), 0);
}

void TestWorkCounter::unreadableStartFailsWithoutBooking()
{
    // A start that cannot be read as a date must throw before any write, so the total stays at 30
    // and no booking is made.
    setCounter(QStringLiteral("activo = 1, activo_data_inicio = 'ontem', activo_user = 'ana', duracao = 30"));
    WorkCounter counter(*m_cn, QStringLiteral("ana"));
    QVERIFY_THROWS_EXCEPTION(OrvaneError, counter.editorToggle(kId, false));
    QCOMPARE(row().duracao, qint64(30));
    QVERIFY(journal(*m_cn, kId).isEmpty());
}

// The counter state lives only in the database, so a second connection sees the first one's start.
// 'rui' pauses after 25 minutes and is booked for them. Terminating by 'ana' while the counter is
// paused adds nothing, so the total stays 25.
void TestWorkCounter::twoConnectionsShareOneCounter()
{
    Connection other;
    other.open(m_db->licString());
    WorkCounter ana(*m_cn, QStringLiteral("ana"));
    WorkCounter rui(other, QStringLiteral("rui"));

    ana.editorToggle(kId, true);
    QVERIFY(rui.read(kId).running());
    m_clock->advanceSecs(25 * 60);
    QVERIFY(rui.pauseOrResume(kId));
    QVERIFY(ana.read(kId).paused());
    QVERIFY(ana.terminate(kId));
    const WorkCounter::Row seen = rui.read(kId);
    QVERIFY(!seen.running() && !seen.paused());
    QCOMPARE(seen.duracao, qint64(25));
    QCOMPARE(journal(other, kId), QStringList{"rui:25"});
}

void TestWorkCounter::act(WorkCounter &counter, const QString &action) const
{
    // "pause" goes through pauseOrResumeState and ignores its result, so this one action either
    // pauses or resumes depending on the stored state.
    if (action == QLatin1String("tick"))
        counter.editorToggle(kId, true);
    else if (action == QLatin1String("untick"))
        counter.editorToggle(kId, false);
    else if (action == QLatin1String("pause"))
        counter.pauseOrResumeState(kId);
    else if (action == QLatin1String("terminate"))
        counter.terminate(kId);
    else
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
}

QString TestWorkCounter::state()
{
    // Two dialects build the same "activo|start|user|total" text, with 'null' for missing values.
    // For example, a counter running since 09:55 with 20 minutes reads "1|2024-03-15
    // 09:55:00|ana|20". The PostgreSQL form casts and formats the start so its text matches
    // SQLite's.
    return m_db
        ->rawLic(QStringLiteral("SELECT coalesce(activo, 'null') || '|' || coalesce(activo_data_inicio, "
                                "'null') || '|' || coalesce(activo_user, 'null') || '|' || "
                                "coalesce(duracao, 'null') FROM tbAssist WHERE assist_id = %1")
                     .arg(kId),
                 QStringLiteral("SELECT coalesce(activo::text, 'null') || '|' || "
                                "coalesce(to_char(activo_data_inicio, 'YYYY-MM-DD HH24:MI:SS'), 'null') || "
                                "'|' || coalesce(activo_user::text, 'null') || '|' || "
                                "coalesce(duracao::text, 'null') FROM tbAssist WHERE assist_id = %1")
                     .arg(kId))
        .toString();
}

qint64 TestWorkCounter::journalSum()
{
    // With no journal rows, coalesce makes the sum 0 rather than NULL.
    return scalar(*m_cn, QStringLiteral(
                             "SELECT coalesce(sum(duracao), 0) FROM tbAssist_Details WHERE assist_id = %1")
                             .arg(kId))
        .toLongLong();
}

void TestWorkCounter::journalEqualsTotal_data()
{
    // Steps: "total=N" (the request already holds N minutes, journaled), "+S" (S seconds
    // pass), or a counter action.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("total");
    // A 5-minute first stretch is raised to the 15-minute minimum when stopped.
    QTest::newRow("first stretch of 5 min") << "tick +300 untick" << 15;
    QTest::newRow("10 then 3 min") << "total=10 tick +180 untick" << 15;
    QTest::newRow("12 then 3 min") << "total=12 tick +180 terminate" << 15;
    // Pausing books 5, the 600 s pause counts for nothing, and stopping after 3 more gives 8,
    // which rises to 15.
    QTest::newRow("pause 5, resume, stop after 3") << "tick +300 pause +600 pause +180 untick" << 15;
    // Terminating while paused books nothing more and skips the minimum, so the total stays at the
    // 5 the pause booked.
    QTest::newRow("pause 5, terminate while paused") << "tick +300 pause +600 terminate" << 5;
    // The 20 s stretch rounds to 0 and books nothing. The later 4 minutes give 5 + 4 = 9, which
    // rises to 15.
    QTest::newRow("short stretch, then 4 min") << "total=5 tick +20 untick tick +240 terminate" << 15;
    // 20 minutes, then a 5-minute stretch paused without the minimum (25), then a 7-minute stretch
    // after resuming: 25 + 7 = 32.
    QTest::newRow("past the minimum") << "tick +1200 untick tick +300 pause +60 pause +420 terminate" << 32;
    // -20 + 10 = -10 rises to 15, so the journal books 35 and still sums to 15.
    QTest::newRow("negative correction") << "total=-20 tick +600 untick" << 15;
}

void TestWorkCounter::journalEqualsTotal()
{
    QFETCH(QString, steps);
    QFETCH(int, total);
    WorkCounter ana(*m_cn, QStringLiteral("ana"));
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        // The preset total gets a matching journal row by another technician on the previous day,
        // so the invariant already holds before the first action.
        if (step.startsWith(QLatin1String("total="))) {
            const QString n = step.mid(6);
            setCounter(QStringLiteral("duracao = ") + n);
            m_db->execLic(QStringLiteral("INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) "
                                         "VALUES (%1, '2024-03-14 12:00:00', 'rui', %2)")
                              .arg(kId)
                              .arg(n));
        } else if (step.startsWith(QLatin1Char('+'))) {
            m_clock->advanceSecs(step.mid(1).toInt());
        } else {
            act(ana, step);
        }
        // Checked after every step, not only at the end: the journal's sum must equal the stored
        // total at all times.
        QCOMPARE(journalSum(), row().duracao);
    }
    QCOMPARE(row().duracao, qint64(total));
}

void TestWorkCounter::failureLeavesNothingHalfDone_data()
{
    QTest::addColumn<QString>("counter"); // the counter before the action
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("after");      // state after the action succeeded
    QTest::addColumn<QStringList>("booked"); // journal rows it wrote

    // The running counter started at 09:55, so at the clock's 10:00 it has 5 minutes: 20 + 5 = 25,
    // already over the minimum.
    const QString running = QStringLiteral(
        "activo = 1, activo_data_inicio = '2024-03-15 09:55:00', activo_user = 'ana', duracao = 20");
    const QString paused =
        QStringLiteral("activo = 1, activo_data_inicio = null, activo_user = 'ana', duracao = 20");
    const QString stopped =
        QStringLiteral("activo = 0, activo_data_inicio = null, activo_user = null, duracao = 20");
    const QString stoppedAfter = QStringLiteral("0|null|null|25");
    const QStringList five{QStringLiteral("ana:5")};

    // Stopping and terminating issue the total, journal and reset statements, and each of the
    // three is made to fail in turn.
    for (const char *action : {"untick", "terminate"}) {
        for (const char *fault : {"total", "journal", "reset"}) {
            QTest::addRow("%s, %s fails", action, fault)
                << running << action << fault << stoppedAfter << five;
        }
    }
    // A pause books the 5 minutes and keeps the counter open with no start.
    for (const char *fault : {"total", "journal", "pause"})
        QTest::addRow("pause, %s fails", fault) << running << "pause" << fault << "1|null|ana|25" << five;
    // Resuming and starting write only the start, so no journal row is expected.
    QTest::newRow("resume, start fails") << paused << "pause"
                                         << "start"
                                         << "1|2024-03-15 10:00:00|ana|20" << QStringList();
    QTest::newRow("untick while paused, reset fails")
        << paused << "untick"
        << "reset" << QStringLiteral("0|null|null|20") << QStringList();
    QTest::newRow("tick, start fails") << stopped << "tick"
                                       << "start"
                                       << "1|2024-03-15 10:00:00|ana|20" << QStringList();
}

void TestWorkCounter::failureLeavesNothingHalfDone()
{
    QFETCH(QString, counter);
    QFETCH(QString, action);
    QFETCH(QString, fault);
    QFETCH(QString, after);
    QFETCH(QStringList, booked);

    setCounter(counter);
    // The state is captured before the action so the failed attempt can be compared against it
    // exactly.
    const QString before = state();
    WorkCounter ana(*m_cn, QStringLiteral("ana"));

    armFault(*m_db, fault);
    // The whole action must fail, and every statement it already ran must be undone with it,
    // leaving the state and the journal as they were.
    QVERIFY_THROWS_EXCEPTION(OrvaneError, act(ana, action));
    disarmFaults(*m_db);
    QCOMPARE(state(), before);
    QVERIFY(journal(*m_cn, kId).isEmpty());

    // Done again, it is done once.
    act(ana, action);
    QCOMPARE(state(), after);
    QCOMPARE(journal(*m_cn, kId), booked);
}

void TestWorkCounter::twoWorkstationsActAtOnce_data()
{
    // Workstation A reads the running counter (started 10 min ago on a total of 20); before
    // it writes, workstation B does its own action.
    QTest::addColumn<QString>("actionA");
    QTest::addColumn<QString>("actionB");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("booked");
    // In each row, B's action lands first and books the 10 minutes to 'rui'. A's action, working
    // from its earlier read, must then book nothing more. The total ends at 20 + 10 = 30 in every
    // row.
    QTest::newRow("both stop") << "untick"
                               << "terminate"
                               << "0|null|null|30" << QStringList{"rui:10"};
    QTest::newRow("both terminate") << "terminate"
                                    << "terminate"
                                    << "0|null|null|30" << QStringList{"rui:10"};
    // B pauses first, so A's pause must not resume the counter.
    QTest::newRow("both pause") << "pause"
                                << "pause"
                                << "1|null|ana|30" << QStringList{"rui:10"};
    QTest::newRow("pause while stopped") << "pause"
                                         << "terminate"
                                         << "0|null|null|30" << QStringList{"rui:10"};
    QTest::newRow("stop while paused") << "untick"
                                       << "pause"
                                       << "0|null|null|30" << QStringList{"rui:10"};
}

void TestWorkCounter::twoWorkstationsActAtOnce()
{
    QFETCH(QString, actionA);
    QFETCH(QString, actionB);
    QFETCH(QString, after);
    QFETCH(QStringList, booked);

    setCounter(QStringLiteral(
        "activo = 1, activo_data_inicio = '2024-03-15 09:50:00', activo_user = 'ana', duracao = 20"));
    // A journal row matching the preset total of 20 keeps the invariant, and it appears first in
    // the expected journal.
    m_db->execLic(QStringLiteral("INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES "
                                 "(%1, '2024-03-14 12:00:00', 'old', 20)")
                      .arg(kId));
    Connection otherCn;
    otherCn.open(m_db->licString());
    WorkCounter ana(*m_cn, QStringLiteral("ana"));
    WorkCounter rui(otherCn, QStringLiteral("rui"));

    // Starts at the manual clock's current time, so both workstations see the same 10:00.
    InterleavingClock clock(m_clock->now());
    setClock(&clock);
    // A plain read is made first, only to count how many clock readings a read takes.
    ana.read(kId);
    const int readReadings = clock.readings;
    clock.readings = 0;
    // The hook fires on the first reading after those a read takes, which is after A has read the
    // counter and before its writes.
    clock.fireAt = readReadings + 1;
    // The hook runs B's action on the other connection; fired is already set, so B's own clock
    // readings do not fire it again.
    clock.hook = [&] { act(rui, actionB); };

    act(ana, actionA);
    // The global clock goes back to the manual clock before the local InterleavingClock is
    // destroyed.
    setClock(m_clock.get());
    // Confirms that B really acted in the middle of A's action.
    QVERIFY(clock.fired);
    QCOMPARE(state(), after);
    QStringList expected{QStringLiteral("old:20")};
    expected += booked;
    QCOMPARE(journal(*m_cn, kId), expected);
}

// The stored times are wall-clock times in Lisbon. The spring change skips an hour, so a two-hour
// wall span is 60 real minutes, and the autumn change repeats one, giving 180.
void TestWorkCounter::daylightSavingChange_data()
{
    // Wall-clock times of a workstation in Lisbon.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stopText");
    QTest::addColumn<int>("minutes");
    QTest::newRow("clocks go forward") << "2024-03-31 00:30:00"
                                       << "2024-03-31 02:30:00" << 60;
    QTest::newRow("clocks go back") << "2024-10-27 00:30:00"
                                    << "2024-10-27 02:30:00" << 180;
    QTest::newRow("ordinary night") << "2024-03-15 00:30:00"
                                    << "2024-03-15 02:30:00" << 120;
}

void TestWorkCounter::daylightSavingChange()
{
    QFETCH(QString, start);
    QFETCH(QString, stopText);
    QFETCH(int, minutes);
    const TimeZoneScope lisbon("Europe/Lisbon");
    // Made in the zone: a local time caches its offset.
    const QDateTime stop = QDateTime::fromString(stopText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The start is stored as wall-clock text without an offset, so the counter must read it in the
    // workstation's zone.
    setCounter(QStringLiteral("activo = 1, activo_user = 'ana', duracao = 100, activo_data_inicio = '") +
               start + QLatin1Char('\''));
    m_clock->set(stop);
    // Stopping books the real minutes. 100 plus the stretch is already over the minimum, so the
    // total grows by exactly those minutes.
    WorkCounter(*m_cn, QStringLiteral("ana")).editorToggle(kId, false);
    QCOMPARE(journal(*m_cn, kId), QStringList{QStringLiteral("ana:%1").arg(minutes)});
    QCOMPARE(row().duracao, qint64(100 + minutes));
    // The stretch as given in wall-clock times.
    QCOMPARE(WorkCounter::elapsedMinutes(*dateValue(start), stop), qint64(minutes));
}

QTEST_GUILESS_MAIN(TestWorkCounter)
#include "tst_WorkCounter.moc"
