#pragma once

#include "foundation/db/Connection.h"
#include "requests/RequestEditor.h"
#include "requests/frmConflito.h"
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

// What the editor's workflow asks beyond plain messages, answered by script and recorded.
struct ScriptedQuestions : RequestEditor::Questions {
    std::optional<int> kind = 0;                          // the chooser of a new request
    QList<RequestEditor::ConflictChoice> conflictAnswers; // none left: back to editing
    QStringList conflicts;                                // the changes as the conflict window lists them
    int justifications = 0;                               // asked; each one is cancelled
    QStringList focused;
    QList<int> reports;
    QString kept;

    std::optional<int> chooseKind() override { return kind; }
    RequestEditor::ConflictChoice resolveConflict(int, const RequestStore::SaveResult &conflict) override
    {
        conflicts << frmConflito::changesText(conflict);
        return conflictAnswers.isEmpty() ? RequestEditor::ConflictChoice::BackToEditing
                                         : conflictAnswers.takeFirst();
    }
    bool justifyLimit(int, int) override
    {
        ++justifications;
        return false;
    }
    RequestEditor::LeaveChoice confirmLeave() override { return RequestEditor::LeaveChoice::Stay; }
    void focusControl(const QString &name) override { focused << name; }
    void startReport(int index) override { reports << index; }
    void keepText(const QString &text) override { kept = text; }
};

} // namespace orvane::test
