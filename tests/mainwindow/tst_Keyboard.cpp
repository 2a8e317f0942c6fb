/*
 * Drives the main window and its login window by keyboard alone, against a test database seeded
 * with the queue fixture. initTestCase logs in by typing into the modal login from a zero-delay
 * timer, then connects counters to the area signals for refreshes and context menus. init resets
 * those counters, installs an editor opener that only records the requested assist id, and returns
 * to tab 1; cleanup removes the opener and hides the request menu. Each test sets focus on a
 * widget, sends keys and checks the selected tab, refresh counts, menu visibility and position,
 * tab order or accessible names.
 */
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/frmLogin.h"
#include "mainwindow/frmMain.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace orvane;
using namespace orvane::test;

// The main window and its login from the keyboard alone, on a real database file.
class TestKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void refreshTheFocusedList_data();
    void refreshTheFocusedList();
    void newAndSearch();
    void newAndSearchNeedAnEditor();
    void tabsByNumber();
    void nextAndPreviousQueue_data();
    void nextAndPreviousQueue();
    void menuKeyOnTheQueue_data();
    void menuKeyOnTheQueue();
    void menuKeyOnTheOtherLists();
    void pointerStillOpensOnRelease();
    void tabFollowsTheScreen();
    void everyControlIsNamed();

private:
    void press(QWidget *focus, QKeyCombination keys);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<frmMain> m_window;
    QList<int> m_opened;
    int m_workingFills = 0;
    int m_callFills = 0;
    QList<bool> m_workingMenus;
    QList<bool> m_callMenus;
    QList<QPoint> m_menuPlaces;
};

// Logs in as a technician would: type the user, Tab, the password, Enter.
void TestKeyboard::initTestCase()
{
    // The environment is created before the database that lives in it, and cleanupTestCase
    // destroys them in the reverse order.
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kQueueFixtureSql));
    m_ui = std::make_unique<ScriptedUi>();
    m_window = std::make_unique<frmMain>();
    m_window->setAutoStart(false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QStringList typedInto;
    // The timer fires only once an event loop runs, which here is the login window's own loop
    // while ConnectLicServer below waits on it; that is why the window is reached through
    // activeModalWidget.
    QTimer::singleShot(0, m_window.get(), [&typedInto] {
        auto *login = qobject_cast<frmLogin *>(QApplication::activeModalWidget());
        if (!login)
            return;
        login->activateWindow();
        // Where the window puts the keyboard, and where Tab takes it.
        QWidget *field = nullptr;
        // Keys go to the focus widget only once the login window is active; if it never becomes
        // active nothing is typed, and the comparison below fails instead of hanging.
        if (QTest::qWaitFor([login] { return QApplication::activeWindow() == login; }))
            field = login->focusWidget();
        if (field) {
            typedInto << field->objectName();
            // Ctrl+A selects any pre-filled user name, so the typed name replaces it instead of
            // being appended to it.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QStringLiteral("ana"));
            QTest::keyClick(field, Qt::Key_Tab);
            // Focus is read again after Tab, so the record shows where Tab really went.
            field = login->focusWidget();
            typedInto << field->objectName();
            QTest::keyClicks(field, QStringLiteral("Segredo"));
            QTest::keyClick(field, Qt::Key_Return);
        }
        // Closing a window still open after the attempt lets ConnectLicServer return, so the
        // checks below can report the failure.
        if (login->isVisible())
            login->close(); // never leave the test waiting on the window
    });
    m_window->ConnectLicServer();

    // The first name is where the window put the focus and the second is where Tab moved it, so
    // this checks both the starting field and the login's tab order.
    QCOMPARE(typedInto, (QStringList{"FXUser", "FXPassword"}));
    QVERIFY(m_window->loggedIn());
    QCOMPARE(m_window->userName(), QStringLiteral("ana"));
    // The fixture's open requests must be in the queue list after login.
    QVERIFY(m_window->ListView2()->rowCount() > 0);

    MainAreaSignals &areas = m_window->areaSignals();
    // The counters are connected after the login, so the fills made during login are not counted.
    connect(&areas, &MainAreaSignals::fillWorking, this, [this] { ++m_workingFills; });
    connect(&areas, &MainAreaSignals::fillCalls, this, [this] { ++m_callFills; });
    // Both menu signals append to the same m_menuPlaces, so the places follow the order in which
    // the menus were requested.
    connect(&areas, &MainAreaSignals::workingMenu, this, [this](bool itemClicked, const QPoint &at) {
        m_workingMenus << itemClicked;
        m_menuPlaces << at;
    });
    connect(&areas, &MainAreaSignals::callsMenu, this, [this](bool itemClicked, const QPoint &at) {
        m_callMenus << itemClicked;
        m_menuPlaces << at;
    });
    // The call log is usable only with the main server, which this fixture does not have.
    m_window->ListView1()->setEnabled(true);
    // Key clicks need the main window active again once the login window has gone.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestKeyboard::init()
{
    m_ui->clear();
    m_opened.clear();
    // Every test starts with zero counts, no opened requests and no recorded menus.
    m_workingFills = m_callFills = 0;
    m_workingMenus.clear();
    m_callMenus.clear();
    m_menuPlaces.clear();
    // In place of a real editor, the opener only records the requested assist id; a new request is
    // recorded as 0.
    setEditorOpener([this](MainHost &, const EditorRequest &r) { m_opened << r.assistId; });
    m_window->selectTab(1);
    m_window->activateWindow();
}

void TestKeyboard::cleanup()
{
    // The opener is removed so no editor outlives the test, and the menu is hidden so one shown in
    // this test does not count as visible in the next.
    setEditorOpener({});
    m_window->mnPedidos()->hide();
}

void TestKeyboard::cleanupTestCase()
{
    m_window.reset();
    m_ui.reset();
    m_db.reset();
    m_env.reset();
}

void TestKeyboard::press(QWidget *focus, QKeyCombination keys)
{
    // Focus is set first, so the key is handled from that widget, as after a click there.
    focus->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
}

void TestKeyboard::refreshTheFocusedList_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("queueReloaded");
    QTest::addColumn<int>("workingFills");
    QTest::addColumn<int>("callFills");

    // Reloading the queue also refreshes the work list, as its "Refrescar" does.
    QTest::newRow("queue") << "ListView2" << true << 1 << 0;
    // F5 on the work list refills only the work list, so the cleared queue stays empty.
    QTest::newRow("work list") << "ListView4" << false << 1 << 0;
    QTest::newRow("call log") << "ListView1" << false << 0 << 1;
    // A control that is not a list refreshes nothing.
    QTest::newRow("not a list") << "FXTodos" << false << 0 << 0;
}

void TestKeyboard::refreshTheFocusedList()
{
    QFETCH(QString, focus);
    QFETCH(bool, queueReloaded);
    QFETCH(int, workingFills);
    QFETCH(int, callFills);

    // Clearing the queue first makes a reload visible as a non-empty row count.
    m_window->ListView2()->clear();
    press(m_window->findChild<QWidget *>(focus), Qt::Key_F5);
    QCOMPARE(m_window->ListView2()->rowCount() > 0, queueReloaded);
    QCOMPARE(m_workingFills, workingFills);
    QCOMPARE(m_callFills, callFills);
    // Refills the queue so that later tests find rows in it.
    m_window->Fill_Assist(0);
}

void TestKeyboard::newAndSearch()
{
    // Ctrl+N asks the opener for a new request, which it records as 0.
    press(m_window->ListView4(), Qt::CTRL | Qt::Key_N);
    QCOMPARE(m_opened, QList<int>{0});

    // Ctrl+F asks for an id through ScriptedUi, which returns this queued answer, so the opener
    // then receives 105, an open request in the fixture.
    m_ui->inputAnswers.enqueue(QStringLiteral("105"));
    press(m_window->FXTodos(), Qt::CTRL | Qt::Key_F);
    QCOMPARE(m_opened, (QList<int>{0, 105}));
    // The first prompt recorded is the search prompt, with this title.
    QCOMPARE(m_ui->calls.first().title, QStringLiteral("Procurar Pedido de Assistência"));
}

void TestKeyboard::newAndSearchNeedAnEditor()
{
    // The menu offers neither without a request editor; the keys do not either.
    setEditorOpener({});
    // With no opener installed, neither key shows any prompt.
    press(m_window->ListView2(), Qt::CTRL | Qt::Key_N);
    press(m_window->ListView2(), Qt::CTRL | Qt::Key_F);
    QVERIFY(m_ui->calls.isEmpty());
}

void TestKeyboard::tabsByNumber()
{
    // Ctrl with a digit selects the tab of that number; the order 3, 8, 1 moves forwards,
    // backwards and back to the first tab.
    for (int tab : {3, 8, 1}) {
        press(m_window->ListView2(), QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + tab)));
        QCOMPARE(m_window->selectedTab(), tab);
    }
    // Frame4 is hidden again once the tabs return to tab 1.
    QVERIFY(!m_window->Frame4()->isVisible());
}

void TestKeyboard::nextAndPreviousQueue_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<int>("to");

    QTest::newRow("Ctrl+Tab") << 1 << (Qt::CTRL | Qt::Key_Tab) << 2;
    // Moving past tab 8 wraps around to tab 1.
    QTest::newRow("Ctrl+Tab from the last") << 8 << (Qt::CTRL | Qt::Key_Tab) << 1;
    // Qt reports Shift+Tab as Key_Backtab, so the combination is written with Backtab.
    QTest::newRow("Ctrl+Shift+Tab") << 3 << (Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab) << 2;
    QTest::newRow("Ctrl+Shift+Tab from the first") << 1 << (Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab) << 8;
    QTest::newRow("Ctrl+PageDown") << 6 << (Qt::CTRL | Qt::Key_PageDown) << 7;
    QTest::newRow("Ctrl+PageUp") << 2 << (Qt::CTRL | Qt::Key_PageUp) << 1;
}

void TestKeyboard::nextAndPreviousQueue()
{
    QFETCH(int, from);
    QFETCH(QKeyCombination, keys);
    QFETCH(int, to);

    m_window->selectTab(from);
    // From the queue list, as the user would, and from elsewhere in the window.
    for (QWidget *focus :
         {static_cast<QWidget *>(m_window->ListView2()), static_cast<QWidget *>(m_window->FXTodos())}) {
        // The tab is reset before each focus, so both presses start from the same tab.
        m_window->selectTab(from);
        press(focus, keys);
        QCOMPARE(m_window->selectedTab(), to);
    }
    // Leaves tab 1 selected for the next row.
    m_window->selectTab(1);
}

void TestKeyboard::menuKeyOnTheQueue_data()
{
    QTest::addColumn<bool>("menuKey"); // else Shift+F10
    QTest::addColumn<bool>("rowSelected");

    QTest::newRow("Shift+F10 on a row") << false << true;
    QTest::newRow("Menu key on a row") << true << true;
    QTest::newRow("Shift+F10, nothing selected") << false << false;
}

void TestKeyboard::menuKeyOnTheQueue()
{
    QFETCH(bool, menuKey);
    QFETCH(bool, rowSelected);
    ReportList *list = m_window->ListView2();
    // Whether a row is current decides whether the menu's Open entry is enabled.
    if (rowSelected)
        list->setCurrentRow(0);
    else
        list->clearSelectionRow();
    list->setFocus();
    if (menuKey) {
        // The window system turns the Menu key into this event.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), list->mapToGlobal(QPoint(1, 1)));
        // sendEvent hands the event straight to the list, without the window system.
        QApplication::sendEvent(list, &event);
    } else {
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    }
    // QTRY waits for the menu, which may be shown later from the event loop.
    QTRY_VERIFY(m_window->mnPedidos()->isVisible());
    QCOMPARE(m_window->mnPedidosAbrir()->isEnabled(), rowSelected);
    QVERIFY(m_window->mnPedidosNovo()->isEnabled());
    QVERIFY(!m_window->itemClicked()); // a later pointer release starts afresh
}

void TestKeyboard::menuKeyOnTheOtherLists()
{
    m_window->ListView4()->clear();
    // The work list gets one current row, so its menu reports an item; the call log is emptied, so
    // its menu reports none.
    m_window->ListView4()->addRow(QStringLiteral("#1"), {QStringLiteral("1")});
    m_window->ListView4()->setCurrentRow(0);
    QTest::keyClick(m_window->ListView4(), Qt::Key_F10, Qt::ShiftModifier);
    m_window->ListView1()->clear();
    QTest::keyClick(m_window->ListView1(), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(m_workingMenus, QList<bool>{true});
    QCOMPARE(m_callMenus, QList<bool>{false});
    // From the keyboard a menu shows at the selected row (or the list's corner), not at the pointer.
    ReportList *working = m_window->ListView4();
    // The expected place for the work list is the bottom-left of its row, mapped to global; for
    // the empty call log it is the top-left of the viewport.
    const QRect row = working->visualRect(working->model()->index(0, 0));
    QCOMPARE(m_menuPlaces, (QList<QPoint>{working->viewport()->mapToGlobal(row.bottomLeft()),
                                          m_window->ListView1()->viewport()->mapToGlobal(QPoint(0, 0))}));
}

void TestKeyboard::pointerStillOpensOnRelease()
{
    // The pointer's context request must not open the menu a second time.
    ReportList *list = m_window->ListView2();
    // The centre of the queue's first row, which exists because the fixture has open requests.
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    // A pointer context-menu event alone shows nothing; the menu appears only after the right
    // button is pressed and released.
    QApplication::sendEvent(list->viewport(), &event);
    QVERIFY(!m_window->mnPedidos()->isVisible());
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    QTRY_VERIFY(m_window->mnPedidos()->isVisible());
    // The menu was opened over a row, so Open is enabled.
    QVERIFY(m_window->mnPedidosAbrir()->isEnabled());
}

void TestKeyboard::tabFollowsTheScreen()
{
    // Left to right, top to bottom; the date boxes are off without the main server and the
    // statistics pane is behind the queue. The search button sits right of the tabs.
    m_window->Command1()->show();
    m_window->FXTodos()->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // Six Tabs from FXTodos go round the window as far as the queue list.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    m_window->Command1()->hide();
    QCOMPARE(visited, (QStringList{"ListView4", "FXTel", "ListView1", "TabStrip1", "Command1", "ListView2"}));
}

void TestKeyboard::everyControlIsNamed()
{
    // Tab 8 shows the statistics pane, so its controls are checked as well, and the queue list
    // takes that tab's name.
    m_window->selectTab(8); // the statistics pane's controls too
    QCOMPARE(inputsWithoutName(m_window.get()), QList<QWidget *>());
    QCOMPARE(m_window->FXUtilizador_ID()->accessibleName(), QStringLiteral("Utilizador:"));
    QCOMPARE(m_window->ListView2()->accessibleName(), QStringLiteral("Estatística Diária"));
    m_window->selectTab(1);
    QCOMPARE(m_window->ListView2()->accessibleName(), QStringLiteral("Pedidos Pendentes"));

    // The login window is checked on its own, without a parent and without being shown.
    frmLogin login(nullptr);
    QCOMPARE(inputsWithoutName(&login), QList<QWidget *>());
    QCOMPARE(login.FXPassword()->accessibleName(), QStringLiteral("Palavra-passe:"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_Keyboard.moc"
