#pragma once

#include "foundation/db/Connection.h"
#include "foundation/services/Clock.h"
#include "foundation/ui/MainLinks.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/Probes.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace orvane::test {

// The workstation clock of the fixtures; the SQLite GETDATE() reads the same clock.
inline QDateTime fixtureNow()
{
    return QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0));
}

// Technicians ana and rui, one customer with two end users and requests 201 to 206 with
// no counter open. Requests use the "P1".."C" icons of the view through their priority.
extern const char *const kWorkFixtureSql;

// A fixture database made once per test program and put back before each case: creating
// one from the schema costs far more than copying the file.
class DatabaseSnapshot {
public:
    explicit DatabaseSnapshot(TestDatabase &db);
    void restore() const;

private:
    PgTestDatabase *m_server = nullptr;
    QString m_file;
    QString m_copy;
};

// The settings folders, the fixture database and its snapshot of one test program.
class WorkFixture {
public:
    WorkFixture();
    ~WorkFixture();
    TestDatabase &db() { return *m_db; }
    // Puts the database back and installs a new stopped clock at fixtureNow().
    void restore(std::unique_ptr<ManualClock> &clock) const;

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DatabaseSnapshot> m_snapshot;
};

// The main window of one workstation, with a switch for the licence connection's state.
class WorkstationHost : public FakeMainHost, public MainLinks {
public:
    WorkstationHost(const QString &connectionString, QString user);

    bool licUp = true;
    bool mainServerUp() const override { return true; }
    bool licServerUp() const override { return licUp; }
    bool takesCalls() const override { return false; }
};

// The journal of a request: "tecnico:minutes" per row, in insertion order.
QStringList journal(Connection &cn, int assistId);

// Fault injection on a fixture database: each point is a trigger that makes one kind of
// statement fail while the point is armed. Made part of the file once; armed and disarmed
// by the test around the action it breaks.
//   "insert"  : INSERT INTO tbAssist          "journal": INSERT INTO tbAssist_Details
//   "update"  : an UPDATE of tbAssist that changes its text or customer fields
//   "total"   : an UPDATE of tbAssist that changes duracao
//   "start"   : an UPDATE of tbAssist that gives the counter a start time
//   "pause"   : an UPDATE of tbAssist that clears the start of an open counter
//   "reset"   : an UPDATE of tbAssist that closes an open counter
extern const char *const kFaultTriggersSql;
// Makes the same points in the server's copy of the fixture (nothing on SQLite); call once
// the database is made.
void addServerFaultTriggers(const TestDatabase &db);
void armFault(const TestDatabase &db, const QString &point);
void disarmFaults(const TestDatabase &db);

// Runs the test's body in another time zone, as a workstation set to it would.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const QByteArray &zone);
    ~TimeZoneScope();
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    QByteArray m_saved;
    bool m_had = false;
};

// A stopped workstation clock that lets another workstation act at one moment of this
// one's work: `hook` runs once, on the `fireAt`-th reading of the clock (1 = the first).
// The database's GETDATE() reads the same clock, so a test counts the readings of a plain
// read of the counter first and fires on the next one, between the read and the writes.
class InterleavingClock : public ManualClock {
public:
    using ManualClock::ManualClock;
    QDateTime now() const override;

    int fireAt = 0;
    std::function<void()> hook;
    mutable int readings = 0;
    mutable bool fired = false;
};

} // namespace orvane::test
