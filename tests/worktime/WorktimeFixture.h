#pragma once

#include "foundation/db/Connection.h"
#include "foundation/services/Clock.h"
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
    explicit DatabaseSnapshot(const QString &file);
    void restore() const;

private:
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
class WorkstationHost : public FakeMainHost {
public:
    WorkstationHost(const QString &connectionString, QString user);

    bool licUp = true;
};

// The journal of a request: "tecnico:minutes" per row, in insertion order.
QStringList journal(Connection &cn, int assistId);

} // namespace orvane::test
