#pragma once

#include "foundation/db/Connection.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/Probes.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QDialog;

namespace orvane::test {

// Customers, end users, types and requests for the editor. Customers 5 to 7 have a
// monthly contract of 10 (5, 7) or 100 (6) hours whose current period began at the start
// of this month: 5 has used 95 % of it, 6 94.9 %, 7 nothing.
extern const char *const kRequestsFixtureSql;

// The main window as the editor sees it, on a fresh database of its own.
class FakeMain : public FakeMainHost {
public:
    FakeMain();
    ~FakeMain() override;

    TestDatabase &db() { return m_db; }
    // One value of one row, for checking what a statement wrote.
    QVariant value(const QString &sql);
    // The same in the back end's own dialect, past the application's connection.
    QVariant raw(const QString &sql);
    // The user's own data folder (drafts live under it) of this test case.
    QString userData() const;

private:
    TestEnv m_env;
    TestDatabase m_db;
    QByteArray m_savedDataHome;
};

// Drives the modal dialogs of the request windows while it lives.
struct ModalScript {
    explicit ModalScript(std::function<void(QDialog &)> runner);
    ~ModalScript();
};

} // namespace orvane::test
