/*
 * Checks that each of the first six queue tabs shows in its caption the same number of rows its
 * list holds. The fixture's report dates and scheduled dates disagree around the end of today.
 * QueueHost gives RequestQueues one database connection for both links, with no main window, and
 * counts Fill_Working calls. The test walks tabs 1 to 6: it selects and fills each, then compares
 * the list's rowCount with the number parsed from the tab text.
 */
#include "foundation/db/Connection.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/AppSession.h"
#include "mainwindow/RequestQueues.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Requests whose report date and scheduled date fall on different sides of today's end,
// so that counting by one and listing by the other tells them apart.
const char *const kDisagreeingSql = R"sql(
INSERT INTO tbUsers (username, password, nome) VALUES ('ana', 'Segredo', 'Ana Costa');
INSERT INTO tbClients_Main (cliente_main_id, descrit) VALUES (1, 'Farmácia Central');
INSERT INTO tbAssist (assist_id, cliente_main_id, prioridade_id, date_reported, date_agendado, descrit, tecnico,
                      closed, terceiros, software, presente)
VALUES
 -- reported before today, not scheduled: pending
 (201, 1, 2, datetime('now','localtime','-2 day'), NULL, 'Sem agenda', 'ana', 0, 0, 0, 0),
 -- reported today, scheduled in three days: scheduled, though reported
 (202, 1, 2, datetime('now','localtime'), datetime('now','localtime','+3 day'), 'Marcado', 'rui', 0, 0, 0, NULL),
 (203, 1, 2, datetime('now','localtime','-1 day'), datetime('now','localtime','+5 day'), 'Marcado também', 'rui', 0, NULL, NULL, 0),
 -- reported with a date ahead of today (a workstation clock ahead), not scheduled: pending
 (204, 1, 2, datetime('now','localtime','+2 day'), NULL, 'Relógio adiantado', 'ana', 0, 0, 0, 0),
 -- scheduled earlier today for a request reported long ago: pending
 (205, 1, 2, datetime('now','localtime','-30 day'), date('now','localtime') || ' 00:00:01', 'Hoje', 'rui', 0, 1, 0, 0),
 -- scheduled in the future but reported in the future too
 (206, 1, 2, datetime('now','localtime','+1 day'), datetime('now','localtime','+4 day'), 'Futuro', 'ana', 0, 0, 0, 0),
 -- other queues
 (207, 1, 2, datetime('now','localtime','-1 day'), datetime('now','localtime','+2 day'), 'Software', 'ana', 0, 0, 1, 0),
 (208, 1, 2, datetime('now','localtime','-1 day'), NULL, 'Presente', 'ana', 0, 1, NULL, 1),
 (209, 1, 2, datetime('now','localtime','-3 day'), NULL, 'Fechado', 'ana', 1, 0, 0, 0);
)sql";

// Returns the number in a caption's trailing parentheses, so "Pedidos Pendentes (3)" gives 3. A
// caption with no count at its end gives -1, which can never equal an expected count.
int countIn(const QString &caption)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\((\\d+)\\)$")).match(caption);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The queues on their own: a host with a live connection and a technician, no main window.
class QueueHost : public MainHost {
public:
    // Opens the connection at construction and serves it as both cnLic and cnMain, so every queue
    // query reads the one test database.
    explicit QueueHost(const QString &connectionString) { m_cn.open(connectionString); }
    Connection &cnLic() override { return m_cn; }
    Connection &cnMain() override { return m_cn; }
    QString userName() const override { return QStringLiteral("ana"); }
    void Fill_Assist(int) override {}
    // Counts the work-area refreshes the queues ask for. The test expects exactly one per fill.
    void Fill_Working() override { ++workRefreshes; }
    // The host window doubles as the parent of the RequestQueues widget built below.
    QWidget *hostWindow() override { return &window; }

    QWidget window;
    int workRefreshes = 0;

private:
    Connection m_cn;
};

} // namespace

class TestQueueCounters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countersEqualListRows();
};

void TestQueueCounters::countersEqualListRows()
{
    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kDisagreeingSql));
    ScriptedUi ui;
    QueueHost host(db.licString());
    AppSession session;
    // The session's Lic link is brought up before the queues are built over host and session.
    QVERIFY(session.connectLink(AppSession::Link::Lic));
    RequestQueues queues(host, session, &host.window);
    QTabBar *tabs = queues.TabStrip1();

    // Rows each open queue lists on this fixture; the report-date counters said 4 and 2
    // for the first two.
    const QList<int> expected{3, 3, 3, 1, 1, 1};
    // Tabs are numbered from 1 here, while expected and tabText use 0-based indices, hence tab -
    // 1.
    for (int tab = 1; tab <= 6; ++tab) {
        queues.selectTab(tab);
        // Fill_Assist(0) reloads the whole selected queue. The list and the caption counter are
        // then checked against the same expected figure.
        queues.Fill_Assist(0);
        QCOMPARE(queues.ListView2()->rowCount(), expected[tab - 1]);
        QCOMPARE(countIn(tabs->tabText(tab - 1)), expected[tab - 1]);
    }
    // Six fills gave exactly six Fill_Working calls, one per tab.
    QCOMPARE(host.workRefreshes, 6);
    // None of the fills showed a message through the scripted UI.
    QVERIFY(ui.messages().isEmpty());
}

QTEST_MAIN(TestQueueCounters)
#include "tst_QueueCounters.moc"
