/*
 * Drives the main window, frmMain, through its layout, link and login states, with the
 * environment, database, clock, message boxes and login replaced by test doubles. Most tests build
 * their own TestEnv before the window, so the window sees only that environment's files. Tests
 * that show the window turn auto start off, except the one that tests the startup sequence run on
 * show. Link state is driven either by calling ConnectLicServer and Timer2_Timer directly or by
 * clicking the status labels. It is read back from label texts, visibility and the window's link
 * flags, while counters on MainAreaSignals record which refreshes the window asks of its areas.
 */
#include "foundation/db/Connection.h"
#include "foundation/db/Definitions.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/ClickableLabel.h"
#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/ReportList.h"
#include "foundation/ui/Twips.h"
#include "mainwindow/frmMain.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace orvane;
using namespace orvane::test;

namespace {

// The size the window was designed at, in pixels.
const QSize kDesign(1056, 668);

// Reads the Base colour, which the window switches to the application's button colour when it
// greys out a list or box, as disconnectedWhenDatabaseMissing checks.
QColor backdrop(const QWidget *w)
{
    return w->palette().color(QPalette::Base);
}

// Measured in window coordinates rather than the parent's, so widgets nested in different
// containers are compared against the same resize.
int leftInWindow(const QWidget *w)
{
    return w->mapTo(w->window(), QPoint(0, 0)).x();
}

} // namespace

// Each slot builds its own window; the process-wide clock is the only shared setting, and
// loadState sets it back to nullptr.
class TestShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadState();
    void minimumSize();
    void columnShares_data();
    void columnShares();
    void rightSideMovesWithTheWidth();
    void minimiseKeepsLayout();
    void disconnectedWhenDatabaseMissing();
    void aboutShowsTheHealthSummary();
    void statusLinksRerunStartup();
    void linkLostInUseShowsDisconnected();
    void loginOutcomeShows_data();
    void loginOutcomeShows();
    void timersFollowTheirAreas();
    void unloadClosesConnections();
};

void TestShell::loadState()
{
    // A fixed clock gives both date boxes a known day; the window reads it while being built, so
    // the clock can be unset right after construction.
    ManualClock clock(QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
    setClock(&clock);
    frmMain window;
    setClock(nullptr);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvane - Helvora"));
    QCOMPARE(window.FXData_Inicio()->date(), QDate(2024, 2, 29));
    QCOMPARE(window.FXData_Fim()->date(), QDate(2024, 2, 29));
    QCOMPARE(window.FXUtilizador()->text(), QStringLiteral("(Utilizador)"));
    QVERIFY(!window.FXUtilizador()->isHidden());
    // 15840 x 10020 twips is the 1056 x 668 design size at 15 twips per pixel, so a window that
    // was never resized remembers its design size.
    QCOMPARE(window.previousSizeTwips(), QSize(15840, 10020));
    // Nothing that needs a link is offered before it is up.
    QVERIFY(window.Command1()->isHidden());
    QVERIFY(window.ListView2()->isHidden());
    QVERIFY(window.TabStrip1()->isHidden());
    QVERIFY(!window.ListView1()->isEnabled());
    QVERIFY(!window.licServerUp());
}

void TestShell::minimumSize()
{
    TestEnv env;
    frmMain window;
    // Auto start off keeps the startup sequence, which on show connects and asks for a login (see
    // timersFollowTheirAreas), out of a layout test.
    window.setAutoStart(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(100, 50);
    // The window stops at its layout's smallest size, far above the 4000 x 2000 twips floor.
    QCOMPARE(window.size(), window.minimumSize());
    // At 15 twips per pixel the 4000 x 2000 twips floor is about 266 x 133 pixels, so both
    // minimums must lie strictly above those numbers.
    QVERIFY(window.minimumWidth() > 266 && window.minimumHeight() > 133);
    // The remembered size follows the clamped size the window really has, not the 100 x 50 that
    // was asked for.
    QCOMPARE(window.previousSizeTwips(),
             QSize(pixelsToTwips(window.width()), pixelsToTwips(window.height())));
}

// A share is the fraction of any added width a column takes; the ListView2 shares add up to 1.0,
// as do the ListView3 ones, and each 0.0 row checks that a column without a share keeps its width.
void TestShell::columnShares_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("share");

    QTest::newRow("calls: caller's name") << "ListView1" << 2 << 1.0;
    QTest::newRow("calls: number") << "ListView1" << 1 << 0.0;
    QTest::newRow("queues: Cliente") << "ListView2" << 3 << 0.3;
    QTest::newRow("queues: Utilizador") << "ListView2" << 4 << 0.2;
    QTest::newRow("queues: Tipo") << "ListView2" << 5 << 0.1;
    QTest::newRow("queues: Descrição do Problema") << "ListView2" << 6 << 0.4;
    QTest::newRow("queues: ID Pedido") << "ListView2" << 0 << 0.0;
    QTest::newRow("statistics: 4") << "ListView3" << 3 << 0.3;
    QTest::newRow("statistics: 5") << "ListView3" << 4 << 0.2;
    QTest::newRow("statistics: 6") << "ListView3" << 5 << 0.5;
    QTest::newRow("statistics: Cliente") << "ListView3" << 2 << 0.0;
}

void TestShell::columnShares()
{
    QFETCH(QString, list);
    QFETCH(int, column);
    QFETCH(double, share);

    TestEnv env;
    frmMain window;
    window.setAutoStart(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(kDesign);
    auto *view = window.findChild<ReportList *>(list);
    QVERIFY(view);
    // Both widths are taken at the design size, so the growth measured below is relative to the
    // designed layout.
    const int before = view->header()->sectionSize(column);
    const double twipsBefore = window.columnWidthTwips(view, column);

    // 150 pixels are 2250 twips.
    window.resize(kDesign + QSize(150, 40));

    // For a 0.3 share the column gains qRound(150 * 0.3) = 45 pixels; the extra 40 pixels of
    // height must not change any column width.
    QCOMPARE(view->header()->sectionSize(column) - before, qRound(150 * share));
    // Twips are compared only for columns that have a share; for 0.3 the gain is 2250 * 0.3 = 675
    // twips.
    if (share > 0)
        QCOMPARE(window.columnWidthTwips(view, column) - twipsBefore, 2250 * share);

    // Back to where it was: no drift.
    window.resize(kDesign);
    // Shrinking back must give the exact pixel width again, so rounding on the way out and back
    // may not build up.
    QCOMPARE(view->header()->sectionSize(column), before);
}

void TestShell::rightSideMovesWithTheWidth()
{
    TestEnv env;
    frmMain window;
    window.setAutoStart(false);
    window.Command1()->show(); // shown while the main server is up
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(kDesign);
    // Each widget here keeps its distance to the right edge: widening the window by 150 pixels
    // moves each one right by exactly 150, and a failure prints that widget's object name.
    const QList<QWidget *> moving{window.Label_ServerLocal(), window.Label_ServerLocal_Status(),
                                  window.Label_LicServer(),   window.Label_LicServer_Status(),
                                  window.Label_ISDN(),        window.Label_ISDN_Status(),
                                  window.Command1(),          window.FXData_Fim(),
                                  window.FXData_Inicio()};
    QList<int> before;
    for (QWidget *w : moving)
        before << leftInWindow(w);

    window.resize(kDesign + QSize(150, 0));

    for (int i = 0; i < moving.size(); ++i)
        QVERIFY2(leftInWindow(moving[i]) - before[i] == 150, qPrintable(moving[i]->objectName()));
}

void TestShell::minimiseKeepsLayout()
{
    TestEnv env;
    frmMain window;
    window.setAutoStart(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(kDesign);
    // Column 6 of ListView2 has a 0.4 share (see columnShares), so it would change if the
    // minimised size were taken as a resize.
    const int width = window.ListView2()->header()->sectionSize(6);
    const QSize previous = window.previousSizeTwips();

    window.showMinimized();
    // Events are flushed after each state change so the minimise and restore events reach the
    // window before the checks.
    QCoreApplication::processEvents();
    window.showNormal();
    QCoreApplication::processEvents();

    QCOMPARE(window.previousSizeTwips(), previous);
    QCOMPARE(window.ListView2()->header()->sectionSize(6), width);
}

// The technician sees what "orvane-admin check" prints, faults included.
void TestShell::aboutShowsTheHealthSummary()
{
    TestEnv env; // no database files, no key
    ScriptedUi ui;
    frmMain window;
    window.setAutoStart(false);
    // The About entry is found by its object name and triggered directly, without opening a menu.
    QAction *about = window.findChild<QAction *>(QStringLiteral("mnSobre"));
    QVERIFY(about);
    about->trigger();
    // ScriptedUi records each message box instead of showing it; exactly one box must hold the
    // whole summary, one item per line.
    QCOMPARE(ui.messages().size(), 1);
    const QStringList lines = ui.messages().first().split(QLatin1Char('\n'));
    // The fault line names the missing database and, in parentheses, the embedded database file
    // for the SqlServer definition.
    QVERIFY2(lines.contains(QStringLiteral("FAULT: Nextrel.db: missing (") +
                            EmbeddedDatabaseFile(DataDefinition::SqlServer) + QLatin1Char(')')),
             qPrintable(ui.messages().first()));
    QVERIFY2(lines.last().startsWith(QLatin1String("FAULT: the key file")), qPrintable(lines.last()));
    // With faults in the summary the box carries the exclamation icon.
    QCOMPARE(ui.calls.first().icon, MsgIcon::Exclamation);
}

void TestShell::disconnectedWhenDatabaseMissing()
{
    TestEnv env; // no database files
    ScriptedUi ui;
    ReportCatcher reports;
    frmMain window;
    window.setAutoStart(false);
    ScriptedLogin login;
    // ScriptedLogin stands in for the session's login prompt; proposals records each time a login
    // was asked for, and no answer is queued here.
    login.install(window.session());
    // A row put in each report list beforehand shows that a failed connect empties them.
    for (ReportList *list : {window.ListView2(), window.ListView3(), window.ListView4()})
        list->addRow(QStringLiteral("#1"), {QStringLiteral("1")});

    window.ConnectLicServer();

    QCOMPARE(window.Label_LicServer()->text(), QStringLiteral("ERRO: Desligado de LicServer"));
    QVERIFY(!window.Label_LicServer_Status()->isHidden());
    QVERIFY(!window.licServerUp());
    QVERIFY(login.proposals.isEmpty());
    // The emptied lists and the user box are greyed with the application's button colour.
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    for (ReportList *list : {window.ListView2(), window.ListView3(), window.ListView4()}) {
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(backdrop(list), buttonFace);
    }
    QVERIFY(!window.ListView2()->isEnabled());
    QVERIFY(!window.ListView3()->isEnabled());
    // ListView4 is emptied and greyed like the other two, yet stays enabled.
    QVERIFY(window.ListView4()->isEnabled());
    QVERIFY(!window.FXUtilizador_ID()->isEnabled());
    QCOMPARE(backdrop(window.FXUtilizador_ID()), buttonFace);
    QVERIFY(!window.FXDate()->isEnabled());

    // The queues are left alone while the link is down.
    window.ListView2()->addRow(QStringLiteral("#7"), {QStringLiteral("7")});
    // With the link down Fill_Assist must not query, report or show a message, so the row added by
    // hand survives.
    window.Fill_Assist(0);
    QCOMPARE(window.ListView2()->rowCount(), 1);
    QVERIFY(reports.reports.isEmpty());
    QVERIFY(ui.messages().isEmpty());
    // busyDepth 0 means every busy cursor pushed during the test was popped again.
    QCOMPARE(ui.busyDepth, 0);
}

void TestShell::statusLinksRerunStartup()
{
    TestEnv env;
    ScriptedUi ui;
    frmMain window;
    window.setAutoStart(false);
    ScriptedLogin login;
    login.install(window.session());
    // One answer is queued; the proposals count below shows that the login is asked for only once
    // across all reconnects.
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    int workRefreshes = 0, callRefreshes = 0, restarts = 0;
    // These counters show which area refreshes each step asks for.
    MainAreaSignals &areas = window.areaSignals();
    connect(&areas, &MainAreaSignals::fillWorking, this, [&] { ++workRefreshes; });
    connect(&areas, &MainAreaSignals::fillCalls, this, [&] { ++callRefreshes; });
    connect(&areas, &MainAreaSignals::reStart, this, [&] { ++restarts; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // One direct pass of the timer slot with no database: the link stays down, yet the working
    // area is still refreshed once.
    window.Timer2_Timer();
    QVERIFY(!window.licServerUp());
    QCOMPARE(workRefreshes, 1);

    // The database comes; the link connects and asks for the login once.
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    // A click on the status label runs the startup sequence again, which now finds the database.
    QTest::mouseClick(window.Label_LicServer_Status(), Qt::LeftButton);
    QVERIFY(window.licServerUp());
    QVERIFY(window.loggedIn());
    QCOMPARE(login.proposals.size(), 1);
    QVERIFY(workRefreshes > 1);
    // Not ticked: the main server is left alone.
    QCOMPARE(window.Label_ServerLocal()->text(), QStringLiteral("Desligado de Servidor Principal"));
    QCOMPARE(callRefreshes, 0);

    // The database goes away and comes back: the link reconnects without a new login.
    QVERIFY(QFile::rename(db.licFile(), db.licFile() + QStringLiteral(".away")));
    window.ConnectLicServer();
    QVERIFY(!window.licServerUp());
    QCOMPARE(window.ListView2()->rowCount(), 0);
    QVERIFY(QFile::rename(db.licFile() + QStringLiteral(".away"), db.licFile()));
    // With the file back the click reconnects; the four queue rows come from kQueueFixtureSql.
    QTest::mouseClick(window.Label_LicServer_Status(), Qt::LeftButton);
    QCOMPARE(window.Label_LicServer()->text(), QStringLiteral("Ligado a LicServer"));
    QCOMPARE(login.proposals.size(), 1);
    QCOMPARE(window.ListView2()->rowCount(), 4);

    // Ticking the telephone box connects the main server as part of the same sequence.
    QTest::mouseClick(window.FXTel(), Qt::LeftButton);
    QVERIFY(window.FXTel()->isChecked());
    QVERIFY(window.takesCalls());
    QCOMPARE(window.Label_ServerLocal()->text(), QStringLiteral("Ligado ao Servidor Principal"));
    QVERIFY(window.mainServerUp());
    // ListView1, Command1 and the start date box are enabled or shown once the main server is up,
    // and its first fill is the single fillCalls.
    QVERIFY(window.ListView1()->isEnabled());
    QVERIFY(!window.Command1()->isHidden());
    QVERIFY(window.FXData_Inicio()->isEnabled());
    QCOMPARE(callRefreshes, 1);
    QCOMPARE(login.proposals.size(), 1);

    // A click on the ISDN status label emits reStart once.
    QTest::mouseClick(window.Label_ISDN_Status(), Qt::LeftButton);
    QCOMPARE(restarts, 1);
    QCOMPARE(ui.busyDepth, 0);
}

void TestShell::linkLostInUseShowsDisconnected()
{
    TestEnv env;
    // The database exists before the window, so the first connect below succeeds and logs in.
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    ReportCatcher reports; // the queue's own report of the failed query stays as it was
    frmMain window;
    window.setAutoStart(false);
    ScriptedLogin login;
    login.install(window.session());
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    window.ConnectLicServer();
    QVERIFY(window.licServerUp());
    QCOMPARE(window.ListView2()->rowCount(), 4);

    // The database goes away under the live link: the next query finds it broken, and the
    // header says so instead of "Ligado a LicServer" while every action fails.
    QVERIFY(QFile::rename(db.licFile(), db.licFile() + QStringLiteral(".away")));
    // QTRY_VERIFY lets the event loop run, so the link may be marked down after Fill_Assist has
    // already returned.
    window.Fill_Assist(0);
    QTRY_VERIFY(!window.licServerUp());
    QCOMPARE(window.Label_LicServer()->text(), QStringLiteral("ERRO: Desligado de LicServer"));
    QVERIFY(!window.ListView2()->isEnabled());

    // Back again: the link reconnects without a new login.
    QVERIFY(QFile::rename(db.licFile() + QStringLiteral(".away"), db.licFile()));
    QTest::mouseClick(window.Label_LicServer_Status(), Qt::LeftButton);
    QCOMPARE(window.Label_LicServer()->text(), QStringLiteral("Ligado a LicServer"));
    QCOMPARE(window.ListView2()->rowCount(), 4);
    // The reconnect reuses the earlier login: still only one proposal.
    QCOMPARE(login.proposals.size(), 1);
}

// Each attempt as "user|password", or "cancel". The login itself is the session's; the
// window shows its outcome.
void TestShell::loginOutcomeShows_data()
{
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<bool>("loggedIn");

    QTest::newRow("success") << QStringList{"ana|Segredo"} << true;
    QTest::newRow("cancel ends the program") << QStringList{"cancel"} << false;
    QTest::newRow("third failure ends the program") << QStringList{"ana|1", "ana|2", "nobody|3"} << false;
}

void TestShell::loginOutcomeShows()
{
    QFETCH(QStringList, attempts);
    QFETCH(bool, loggedIn);

    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    ReportCatcher reports;
    frmMain window;
    window.setAutoStart(false);
    ScriptedLogin login;
    login.install(window.session());
    // Answers are queued in the order of the attempts; a "cancel" entry turns that attempt into a
    // cancel.
    for (const QString &a : attempts) {
        if (a == QLatin1String("cancel"))
            login.cancel();
        else
            login.answer(a.section(QLatin1Char('|'), 0, 0), a.section(QLatin1Char('|'), 1));
    }
    // The spy is set up before connecting because a cancelled or failed login ends the window
    // inside ConnectLicServer, before the checks.
    QSignalSpy ended(&window, &frmMain::unloaded);

    window.ConnectLicServer();

    QCOMPARE(window.loggedIn(), loggedIn);
    QCOMPARE(ended.size(), loggedIn ? 0 : 1);
    QCOMPARE(window.isUnloaded(), !loggedIn);
    QCOMPARE(window.ListView2()->isHidden(), !loggedIn);
    QCOMPARE(window.TabStrip1()->isHidden(), !loggedIn);
    // Without a successful login the user label keeps its placeholder, and userName mirrors the
    // label in both cases.
    QCOMPARE(window.FXUtilizador()->text(),
             loggedIn ? QStringLiteral("ana") : QStringLiteral("(Utilizador)"));
    QCOMPARE(window.userName(), window.FXUtilizador()->text());
    QCOMPARE(window.ListView2()->rowCount(), loggedIn ? 4 : 0);
    // Ended: both connections are closed with the window.
    QCOMPARE(window.cnLic().isOpen(), loggedIn);
    // No error report is expected in any outcome; if one appears, its fields are printed joined by
    // '|'.
    QVERIFY2(reports.reports.isEmpty(), qPrintable(reports.reports.value(0).join(QLatin1Char('|'))));
}

void TestShell::timersFollowTheirAreas()
{
    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;

    {
        // Auto start stays on: showing the window runs the startup sequence, which connects and
        // logs in with no explicit call.
        frmMain bare;
        ScriptedLogin login;
        login.install(bare.session());
        login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
        bare.show();
        // This window has no receivers on its area signals, and none of its four timers is running
        // after the login.
        QTRY_VERIFY(bare.loggedIn());
        QVERIFY(!bare.Timer1()->isActive());
        QVERIFY(!bare.Timer3()->isActive());
        QVERIFY(!bare.Timer4()->isActive());
        QVERIFY(!bare.Timer2()->isActive());
    }

    frmMain window;
    ScriptedLogin login;
    login.install(window.session());
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    // Receivers on reStart, timer1 and timer4; the counters must show timer1 firing repeatedly and
    // timer4 at least once.
    int restarts = 0, ticks1 = 0, ticks4 = 0;
    MainAreaSignals &areas = window.areaSignals();
    connect(&areas, &MainAreaSignals::reStart, this, [&] { ++restarts; });
    connect(&areas, &MainAreaSignals::timer1, this, [&] { ++ticks1; });
    connect(&areas, &MainAreaSignals::timer4, this, [&] { ++ticks4; });
    window.show();
    QTRY_VERIFY(window.loggedIn());
    QTRY_VERIFY(ticks1 >= 2);
    QTRY_VERIFY(ticks4 >= 1);
    // Startup emits reStart exactly once and asks for the login once.
    QCOMPARE(restarts, 1);
    QCOMPARE(login.proposals.size(), 1);
    QVERIFY(window.Timer1()->isActive());
    QVERIFY(window.Timer4()->isActive());
    QVERIFY(!window.Timer2()->isActive());
    QVERIFY(!window.Timer3()->isActive());
}

void TestShell::unloadClosesConnections()
{
    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    frmMain window;
    window.setAutoStart(false);
    ScriptedLogin login;
    login.install(window.session());
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    // FXTel is ticked before the startup pass, so that pass opens the main server connection as
    // well as the lic link.
    window.FXTel()->setChecked(true);
    window.Timer2_Timer();
    QVERIFY(window.cnLic().isOpen());
    QVERIFY(window.cnMain().isOpen());
    bool openWhenDisconnecting = false;
    // The handler records whether both connections were still open at the moment the areas were
    // told to unload.
    connect(&window.areaSignals(), &MainAreaSignals::unloading, this,
            [&] { openWhenDisconnecting = window.cnMain().isOpen() && window.cnLic().isOpen(); });
    QSignalSpy ended(&window, &frmMain::unloaded);

    // Closing the window runs the unload: unloaded fires once and both connections end up closed.
    window.close();

    QCOMPARE(ended.size(), 1);
    QVERIFY(openWhenDisconnecting); // the call server goes first
    QVERIFY(!window.cnLic().isOpen());
    QVERIFY(!window.cnMain().isOpen());
}

// QTEST_MAIN builds a full application object, which the widgets in these tests need.
QTEST_MAIN(TestShell)
#include "tst_Shell.moc"
