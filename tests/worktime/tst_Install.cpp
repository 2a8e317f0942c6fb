/*
 * Drives the real main window with the worktime features installed, logged in as 'ana' through a
 * scripted login prompt. The seed data has counters on three requests: request 201 running for
 * 'rui' since 09:00, request 202 running for 'ana' since 09:30, and request 203 paused for 'ana'.
 * Request 202 also has a 45-minute booking from 08:00. Both cases share one window and one
 * database with no restore between them, so statisticsTab sees the state that
 * workListFollowsWindow left.
 */
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/frmMain.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/worktime/WorktimeFixture.h"
#include "worktime/Install.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

// The work list and the statistics driven from the real main window.
class TestInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void workListFollowsWindow();
    void statisticsTab();

private:
    QPoint rowPoint(const QString &key) const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<frmMain> m_window;
};

void TestInstall::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    // Built directly from the seed SQL, without WorkFixture's fault triggers or snapshot, because
    // nothing is restored between the two cases.
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kWorkFixtureSql));
    m_db->execLic(QStringLiteral(R"sql(
UPDATE tbAssist SET activo = 1, activo_user = 'rui', activo_data_inicio = '2024-03-15 09:00:00' WHERE assist_id = 201;
UPDATE tbAssist SET activo = 1, activo_user = 'ana', activo_data_inicio = '2024-03-15 09:30:00' WHERE assist_id = 202;
UPDATE tbAssist SET activo = 1, activo_user = 'ana', activo_data_inicio = null WHERE assist_id = 203;
INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (202, '2024-03-15 08:00:00', 'ana', 45);
)sql"));
    // The clock stops at 10:00, so elapsed times are fixed: request 202 has run for 30 minutes.
    m_clock = std::make_unique<ManualClock>(fixtureNow());
    setClock(m_clock.get());
    m_ui = std::make_unique<ScriptedUi>();

    m_window = std::make_unique<frmMain>();
    m_window->setAutoStart(false);
    installWorktime(*m_window);
    // Every login prompt is answered with the seed's user 'ana' and password 'pw'.
    m_window->setLoginPrompt([](const QString &, const QString &) {
        return frmMain::LoginAnswer{false, QStringLiteral("ana"), QStringLiteral("pw")};
    });
    m_window->ConnectLicServer();
    QVERIFY(m_window->loggedIn());
    m_window->show();
    // The mouse clicks and visualRect() below need a window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestInstall::cleanupTestCase()
{
    // The editor opener is reset before the window goes away, and the clock and database outlive
    // the window that uses them.
    setEditorOpener({});
    m_window.reset();
    m_ui.reset();
    setClock(nullptr);
    m_clock.reset();
    m_db.reset();
    m_env.reset();
}

// Returns the centre of the first-column cell of the row with the given key, for mouse clicks. The
// row must exist and be visible.
QPoint TestInstall::rowPoint(const QString &key) const
{
    ReportList *list = m_window->ListView4();
    return list->visualRect(list->model()->index(list->indexOfKey(key), 0)).center();
}

void TestInstall::workListFollowsWindow()
{
    ReportList *list = m_window->ListView4();
    // The login's queue refresh filled the work list with ana's counters.
    QCOMPARE(list->rowCount(), 2);
    QVERIFY(m_window->areaSignals().isServed(&MainAreaSignals::timer4));
    m_window->Timer4_Timer();
    // Column 3 reflects the 30 minutes from the 09:30 start to the clock's 10:00.
    QCOMPARE(list->text(list->indexOfKey(QStringLiteral("#202")), 3), QStringLiteral("30:00"));

    // This control widens the list to every technician's counters, so the running request 201 of
    // 'rui' appears.
    QTest::mouseClick(m_window->FXTodos(), Qt::LeftButton);
    QVERIFY(list->indexOfKey(QStringLiteral("#201")) >= 0);

    // Right click on the paused row: everything enabled, the middle entry resumes.
    m_window->Timer4_Timer();
    // A left click selects the row first, so the context menu opens for request 203.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(QStringLiteral("#203")));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowPoint(QStringLiteral("#203")));
    QVERIFY(m_window->mnWorking()->isVisible());
    QVERIFY(m_window->mnWorkingTerminar()->isEnabled());
    // On a paused counter, the middle entry offers to resume instead of to pause.
    QCOMPARE(m_window->mnWorkingPausa()->text(), QStringLiteral("Retomar"));
    m_window->mnWorking()->hide();
    m_window->mnWorkingPausa()->trigger();
    // Resuming sets the start to the clock's time, which column 5 shows.
    QCOMPARE(list->text(list->indexOfKey(QStringLiteral("#203")), 5), QStringLiteral("15-03-2024 10:00:00"));

    QList<EditorRequest> opened;
    // The lambda captures opened by reference, so the opener is reset at the end of the case,
    // before opened goes out of scope.
    setEditorOpener([&opened](MainHost &, const EditorRequest &r) { opened << r; });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(QStringLiteral("#201")));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().assistId, 201);
    setEditorOpener({});
}

void TestInstall::statisticsTab()
{
    // Tab 8 shows the day's statistics: the 45-minute booking of 'ana' on request 202 today, with
    // icon "3" for its priority.
    m_window->selectTab(8);
    QCOMPARE(m_window->ListView3()->rowCount(), 1);
    QCOMPARE(m_window->ListView3()->text(0, 1), QStringLiteral("45"));
    QCOMPARE(m_window->ListView3()->iconName(0), QStringLiteral("3"));
    QVERIFY(!m_window->FXContagem()->text().isEmpty());
    // Changing the day refreshes through dateChanged, and there are no bookings on the 14th.
    m_window->FXDate()->setDate(QDate(2024, 3, 14));
    QCOMPARE(m_window->ListView3()->rowCount(), 0);
    m_window->selectTab(1);
}

QTEST_MAIN(TestInstall)
#include "tst_Install.moc"
