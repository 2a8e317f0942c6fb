/*
 * Checks the three record windows frmUtilizador, frmMaquinas and frmEmails for keyboard and
 * screen-reader use. Every input and tool button must carry an accessible name. Tab must walk the
 * fields in form order and wrap back to the first. Escape must close a window without writing.
 * open() builds one window on an existing fixture record, marks it delete-on-close and waits until
 * it is active, since key events and focus only behave on an active window. The window is tracked
 * by a QPointer, so cleanup can delete whatever is still open and tests can wait for it to vanish.
 */
#include "customers/frmEmails.h"
#include "customers/frmMaquinas.h"
#include "customers/frmUtilizador.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/Accessibility.h"
#include "tests/customers/CustomersFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

// The three record windows driven from the keyboard alone.
class TestCustomersKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void tabFollowsTheForm_data();
    void tabFollowsTheForm();
    void escapeClosesWithoutSaving_data();
    void escapeClosesWithoutSaving();

private:
    // Returns nullptr if the window never becomes active, so the caller's QVERIFY fails.
    RecordWindow *open(const QString &kind);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMainHost> m_host;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ReportCatcher> m_reports;
    // Turns null once the window deletes itself on close. Deleting a null pointer in cleanup does
    // nothing.
    QPointer<RecordWindow> m_window;
};

void TestCustomersKeyboard::init()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kCustomersFixtureSql));
    m_host = std::make_unique<FakeMainHost>(m_db->licString());
    m_ui = std::make_unique<ScriptedUi>();
    m_reports = std::make_unique<ReportCatcher>();
}

void TestCustomersKeyboard::cleanup()
{
    // Deleted first, while the connection the window was built on still exists.
    delete m_window;
    m_reports.reset();
    m_ui.reset();
    m_host.reset();
    m_db.reset();
    m_env.reset();
}

// An existing record of each kind, opened and active.
RecordWindow *TestCustomersKeyboard::open(const QString &kind)
{
    Connection &cn = m_host->cnLic();
    if (kind == QLatin1String("frmUtilizador")) {
        auto *w = new frmUtilizador(cn);
        // Opens customer 1's user 1, computer 10 or account 20, depending on the kind.
        w->Cliente_Main_ID = 1;
        w->Utilizador_ID = 1;
        w->Load();
        m_window = w;
    } else if (kind == QLatin1String("frmMaquinas")) {
        auto *w = new frmMaquinas(cn);
        w->Cliente_Main_ID = 1;
        w->Posto_ID = 10;
        w->Load();
        m_window = w;
    } else {
        auto *w = new frmEmails(cn);
        w->Cliente_Main_ID = 1;
        w->Email_ID = 20;
        w->Load();
        m_window = w;
    }
    // Closing by Escape destroys the window, which is what lets escapeClosesWithoutSaving wait for
    // m_window to become null.
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window))
        return nullptr;
    return m_window;
}

void TestCustomersKeyboard::everyControlIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("end user") << "frmUtilizador";
    QTest::newRow("computer") << "frmMaquinas";
    QTest::newRow("e-mail account") << "frmEmails";
}

void TestCustomersKeyboard::everyControlIsNamed()
{
    QFETCH(QString, kind);
    RecordWindow *w = open(kind);
    QVERIFY(w);
    // Each helper returns the widgets that lack a name, so an empty list means all are named.
    QCOMPARE(inputsWithoutName(w), QList<QWidget *>());
    QCOMPARE(toolButtonsWithoutName(w), QList<QWidget *>());
    // The label is what a screen reader says, not the entry a list happens to show.
    if (auto *list = w->findChild<QWidget *>(QStringLiteral("FXPosto_ID")))
        QCOMPARE(list->accessibleName(), QStringLiteral("Computador:"));
}

void TestCustomersKeyboard::tabFollowsTheForm_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("order");

    // Each order ends with its first field again, so the wrap from the last button back to the
    // start is checked too.
    QTest::newRow("end user") << "frmUtilizador" << QStringList{"FXDescrit",
                                                                "FXUsername",
                                                                "FXPassword",
                                                                "FXMessenger_Email",
                                                                "FXMessenger_Password",
                                                                "FXFolder_Profile",
                                                                "FXFolder_Personal",
                                                                "FXAccao_ID",
                                                                "FXPosto_ID",
                                                                "Toolbar5_btNovo",
                                                                "Toolbar5_btAbrir",
                                                                "FXEmail_ID",
                                                                "Toolbar6_btNovo",
                                                                "Toolbar6_btAbrir",
                                                                "FXDesactivado",
                                                                "Command2",
                                                                "Command1",
                                                                "FXDescrit"};
    QTest::newRow("computer") << "frmMaquinas"
                              << QStringList{"FXHost",   "FXDescrit", "FXIP",  "FXMAC_Address",
                                             "Command2", "Command1",  "FXHost"};
    QTest::newRow("e-mail account") << "frmEmails"
                                    << QStringList{"FXNome", "FXEmail",  "FXAccount", "FXPassword", "FXPOP",
                                                   "FXSMTP", "Command2", "Command1",  "FXNome"};
}

void TestCustomersKeyboard::tabFollowsTheForm()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, order);
    RecordWindow *w = open(kind);
    QVERIFY(w);
    QWidget *first = w->findChild<QWidget *>(order.first());
    QVERIFY(first);
    // Focus is placed on the first field directly. Each Tab after that must land on the next name
    // in the list, and the whole sequence is compared at once.
    first->setFocus(Qt::TabFocusReason);
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

void TestCustomersKeyboard::escapeClosesWithoutSaving_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");

    // Only the user and account windows are covered here. tst_records checks Escape on the
    // computer window.
    QTest::newRow("end user") << "frmUtilizador"
                              << "FXDescrit"
                              << "SELECT descrit FROM tbUtilizadores WHERE utilizador_id = 1";
    QTest::newRow("e-mail account") << "frmEmails"
                                    << "FXNome"
                                    << "SELECT nome FROM tbEmails WHERE email_id = 20";
}

void TestCustomersKeyboard::escapeClosesWithoutSaving()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    // The stored value is read before the window opens, to compare against after Escape.
    const QVariant before = scalar(m_host->cnLic(), stored);
    RecordWindow *w = open(kind);
    QVERIFY(w);
    auto *edit = w->findChild<QLineEdit *>(field);
    edit->setFocus();
    edit->setText(QStringLiteral("Outro nome"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QTRY_VERIFY(!m_window); // gone, as with the close box
    QCOMPARE(scalar(m_host->cnLic(), stored), before);
    // No question or message may appear: Escape discards edits without asking.
    QVERIFY(m_ui->calls.isEmpty());
}

QTEST_MAIN(TestCustomersKeyboard)
#include "tst_keyboard.moc"
