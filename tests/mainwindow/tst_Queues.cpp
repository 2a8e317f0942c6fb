/*
 * Drives frmMain's request queues over the shared queue fixture. It covers QueueRow's icon and
 * colour rules on their own, tab captions and rows, the statistics tab, selection and sort kept
 * across reloads, single-row refresh, the context menu, the two search prompts, and a failing
 * fill. One window, logged in once in initTestCase, serves the window tests. init clears the
 * scripted UI, installs an editor opener that records requested ids in m_opened, and returns to
 * tab 1; cleanup removes the opener and hides the menu. Tests that change the database, the sort
 * or a view undo it at their end, so later tests see the fixture as created.
 */
#include "foundation/db/Connection.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/QueueRow.h"
#include "mainwindow/frmMain.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPalette>
#include <QTabBar>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {
// Column holding the request description, used both for reading cell text and as the header
// section clicked to sort.
constexpr int kColDescricao = 6;

// Row keys in display order, such as "#101", so comparisons check both which rows are shown and
// their order.
QStringList keys(const ReportList *list)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << list->keyAt(r);
    return out;
}

// Centre of the row's first cell, in viewport coordinates, for mouse clicks aimed at that row.
QPoint rowPoint(ReportList *list, int row)
{
    return list->visualRect(list->model()->index(row, 0)).center();
}
} // namespace

class TestQueues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void iconRules_data();
    void iconRules();
    void colourRules_data();
    void colourRules();

    void captionsWithCounts();
    void firstQueueRows();
    void tabs_data();
    void tabs();
    void statisticsTab();
    void refreshKeepsSelection();
    void sortStaysThroughReloads();
    void singleRowRefresh();
    void unknownRowReloadsAndSelects();
    void queueMenu();
    void openingWithoutEditor();
    void procurar_data();
    void procurar();
    void searchButton_data();
    void searchButton();
    void failedFillKeepsRowsAndReports();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<frmMain> m_window;
    QList<int> m_opened;
};

void TestQueues::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kQueueFixtureSql));
    m_ui = std::make_unique<ScriptedUi>();
    m_window = std::make_unique<frmMain>();
    m_window->setAutoStart(false);
    // The scripted login answers the prompt raised by ConnectLicServer. Afterwards the window's
    // prompt is set to an empty one.
    ScriptedLogin login;
    login.install(m_window->session());
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    m_window->ConnectLicServer();
    m_window->setLoginPrompt({});
    QVERIFY(m_window->loggedIn());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestQueues::init()
{
    m_ui->clear();
    m_opened.clear();
    // Opening a request only records its id, and 0 stands for a new request, as queueMenu shows.
    setEditorOpener([this](MainHost &, const EditorRequest &r) { m_opened << r.assistId; });
    // A test may leave another tab selected, so the window is switched back to the pending queue
    // only when needed.
    if (m_window->selectedTab() != 1)
        m_window->selectTab(1);
}

void TestQueues::cleanup()
{
    setEditorOpener({});
    // A test may leave the queue context menu open, so it is hidden after each test.
    m_window->mnPedidos()->hide();
}

void TestQueues::cleanupTestCase()
{
    // Torn down in reverse order of creation, so the window goes before the UI, the database and
    // the environment.
    m_window.reset();
    m_ui.reset();
    m_db.reset();
    m_env.reset();
}

void TestQueues::iconRules_data()
{
    QTest::addColumn<QVariant>("icon");
    QTest::addColumn<QVariant>("internet");
    QTest::addColumn<QVariant>("terceiros");
    QTest::addColumn<QVariant>("presente");
    QTest::addColumn<QString>("picture");

    // A default QVariant stands for a NULL column, while zero and one are flag values.
    const QVariant null, zero(0), one(1);
    const QVariant p1(QStringLiteral("P1")), p2(QStringLiteral("P2")), p3(QStringLiteral("P3")),
        c(QStringLiteral("C"));
    // The rows trace the precedence. Terceiros beats presente, which beats internet, which beats
    // the priority icon. A closed request keeps the closed icon unless presente is also set; then
    // terceiros still beats presente. A terceiros value of 2 counts as set. An unknown icon code
    // with no flags gives an empty picture.
    QTest::newRow("P1") << p1 << null << null << null << QueueIcon::P1;
    QTest::newRow("P2, flags 0") << p2 << zero << zero << zero << QueueIcon::P2;
    QTest::newRow("P3") << p3 << null << null << null << QueueIcon::P3;
    QTest::newRow("closed") << c << null << null << null << QueueIcon::Closed;
    QTest::newRow("internet over priority") << p3 << one << null << null << QueueIcon::Internet;
    QTest::newRow("presente over internet") << p2 << one << zero << one << QueueIcon::Presente;
    QTest::newRow("terceiros over presente") << p1 << one << one << one << QueueIcon::Terceiros;
    QTest::newRow("terceiros alone") << p2 << null << QVariant(2) << null << QueueIcon::Terceiros;
    QTest::newRow("closed takes no internet") << c << one << null << null << QueueIcon::Closed;
    QTest::newRow("closed with terceiros only") << c << null << one << zero << QueueIcon::Closed;
    QTest::newRow("closed, terceiros and presente") << c << null << one << one << QueueIcon::Terceiros;
    QTest::newRow("closed and presente") << c << one << null << one << QueueIcon::Presente;
    QTest::newRow("unknown icon") << QVariant(QStringLiteral("X")) << null << null << null << QString();
    QTest::newRow("null icon, internet") << null << one << null << null << QueueIcon::Internet;
}

void TestQueues::iconRules()
{
    QFETCH(QVariant, icon);
    QFETCH(QVariant, internet);
    QFETCH(QVariant, terceiros);
    QFETCH(QVariant, presente);
    QFETCH(QString, picture);
    QCOMPARE(QueueRow::iconFor(icon, internet, terceiros, presente), picture);
}

void TestQueues::colourRules_data()
{
    QTest::addColumn<QVariant>("prioridade");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");

    // Priorities 1 and 2 take the running palette's WindowText, so the expectation follows the
    // current theme. Priority 3 is a fixed dark red and bold. NULL and any other value fall back
    // to black.
    const QPalette p = QGuiApplication::palette();
    QTest::newRow("1: window text, not a disabled grey")
        << QVariant(1) << p.color(QPalette::WindowText) << false;
    QTest::newRow("2: window text") << QVariant(2) << p.color(QPalette::WindowText) << false;
    QTest::newRow("3: dark red, bold") << QVariant(3) << QColor(192, 0, 0) << true;
    QTest::newRow("null: black") << QVariant() << QColor(Qt::black) << false;
    QTest::newRow("other: black") << QVariant(7) << QColor(Qt::black) << false;
}

void TestQueues::colourRules()
{
    QFETCH(QVariant, prioridade);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    QCOMPARE(QueueRow::colorFor(prioridade), colour);
    QCOMPARE(QueueRow::boldFor(prioridade), bold);
}

void TestQueues::captionsWithCounts()
{
    m_window->Fill_Assist(0);
    QStringList captions;
    // Captions are collected in tab order. The closed-requests and daily-statistics tabs carry no
    // count.
    for (int i = 0; i < m_window->TabStrip1()->count(); ++i)
        captions << m_window->TabStrip1()->tabText(i);
    // Each caption counts the rows its list shows (4 pending, 1 scheduled).
    QCOMPARE(captions,
             (QStringList{"Pedidos Pendentes (4)", "Pedidos Agendados (1)", "Os meus pendentes (0)",
                          "Pendentes em Terceiros (1)", "Pendentes de Software (1)", "Máquinas Presentes (1)",
                          "Assistências Concluídas", "Estatística Diária"}));
}

void TestQueues::firstQueueRows()
{
    m_window->Fill_Assist(0);
    ReportList *list = m_window->ListView2();
    // Before any sort, the pending queue lists 101 to 104 in this order.
    QCOMPARE(keys(list), (QStringList{"#101", "#102", "#103", "#104"}));

    const int r101 = list->indexOfKey(QStringLiteral("#101"));
    QCOMPARE(list->text(r101, 0), QStringLiteral("101"));
    QCOMPARE(list->text(r101, 3), QStringLiteral("Farmácia Central"));
    QCOMPARE(list->text(r101, kColDescricao), QStringLiteral("Servidor parado"));
    // Column 8 holds the closing date; an open request shows a single space there rather than an
    // empty string.
    QCOMPARE(list->text(r101, 8), QStringLiteral(" ")); // not closed: no closing date
    QCOMPARE(list->iconName(r101), QueueIcon::P3);
    QCOMPARE(list->rowColor(r101), QColor(192, 0, 0));
    QVERIFY(list->rowBold(r101));

    // A request without priority is black, also right after a priority 1 request.
    const int r102 = list->indexOfKey(QStringLiteral("#102"));
    const int r103 = list->indexOfKey(QStringLiteral("#103"));
    // #103 sits right after #102, so a colour carried over from the previous row would show up
    // here.
    QCOMPARE(r103, r102 + 1);
    QCOMPARE(list->rowColor(r102), QGuiApplication::palette().color(QPalette::WindowText));
    QCOMPARE(list->rowColor(r103), QColor(Qt::black));
    QVERIFY(!list->rowBold(r103));

    // Internet and third parties: third parties wins.
    QCOMPARE(list->iconName(list->indexOfKey(QStringLiteral("#104"))), QueueIcon::Terceiros);
}

void TestQueues::tabs_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("firstIcon");

    // Each row only calls selectTab, so selecting a tab must fill the list by itself. In the
    // machines-present row the request also has terceiros set, so its icon is Terceiros.
    QTest::newRow("scheduled") << 2 << QStringList{"#108"} << QueueIcon::P2;
    QTest::newRow("mine: none") << 3 << QStringList{} << QString();
    QTest::newRow("third parties") << 4 << QStringList{"#104"} << QueueIcon::Terceiros;
    QTest::newRow("software") << 5 << QStringList{"#105"} << QueueIcon::P2;
    QTest::newRow("machine present with third parties") << 6 << QStringList{"#106"} << QueueIcon::Terceiros;
    QTest::newRow("closed") << 7 << QStringList{"#107"} << QueueIcon::Closed;
}

void TestQueues::tabs()
{
    QFETCH(int, tab);
    QFETCH(QStringList, rows);
    QFETCH(QString, firstIcon);

    m_window->selectTab(tab);
    ReportList *list = m_window->ListView2();
    QCOMPARE(keys(list), rows);
    if (!rows.isEmpty())
        QCOMPARE(list->iconName(0), firstIcon);
    // Frame4 stays hidden on list tabs; it appears only on the statistics tab.
    QVERIFY(m_window->Frame4()->isHidden());
}

void TestQueues::statisticsTab()
{
    m_window->Fill_Assist(0);
    QVERIFY(m_window->ListView2()->rowCount() > 0);
    int statsRefreshes = 0;
    QObject counting; // served only while this test runs
    // The context object dies at the end of this test, which disconnects the lambda before its
    // captured counter goes out of scope.
    connect(&m_window->areaSignals(), &MainAreaSignals::fillStats, &counting, [&] { ++statsRefreshes; });

    // Selecting tab 8 shows Frame4 and emits fillStats exactly once.
    m_window->selectTab(8);
    QVERIFY(!m_window->Frame4()->isHidden());
    QCOMPARE(statsRefreshes, 1);
    QComboBox *users = m_window->FXUtilizador_ID();
    // The user combo holds three entries, and the logged-in user is current.
    QCOMPARE(users->count(), 3);
    QCOMPARE(users->currentText(), QStringLiteral("ana"));

    // The editor refreshes the queues after a save even while the statistics show.
    m_window->Fill_Assist(0);
    // Refilling while the statistics tab is selected leaves the list empty.
    QCOMPARE(m_window->ListView2()->rowCount(), 0);

    m_window->selectTab(1);
    QVERIFY(m_window->Frame4()->isHidden());
    // Back on tab 1 the four pending rows return, so selecting a tab reloads its queue.
    QCOMPARE(m_window->ListView2()->rowCount(), 4);
}

void TestQueues::refreshKeepsSelection()
{
    m_window->Fill_Assist(0);
    ReportList *list = m_window->ListView2();
    // selectKey returns true only when the key is present in the list.
    QVERIFY(list->selectKey(QStringLiteral("#103")));
    m_window->mnPedidosRefrescar()->trigger();
    QCOMPARE(list->selectedKey(), QStringLiteral("#103"));
    // After the refresh, the selected row must lie inside the viewport, so it was scrolled into
    // view.
    QVERIFY(
        list->viewport()->rect().intersects(list->visualRect(list->model()->index(list->currentRow(), 0))));
}

void TestQueues::sortStaysThroughReloads()
{
    ReportList *list = m_window->ListView2();
    const QHeaderView *header = list->header();
    // A point 5 pixels into the description section's header, at mid height.
    // sectionViewportPosition is in header viewport coordinates, matching the click target.
    const QPoint onDescricao(header->sectionViewportPosition(kColDescricao) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onDescricao);
    const QStringList sorted{"#102", "#104", "#103", "#101"}; // Impressora, Na operadora, Sem..., Servidor...
    QCOMPARE(keys(list), sorted);
    // A reload must reapply the chosen sort rather than fall back to query order.
    m_window->Fill_Assist(0);
    QCOMPARE(keys(list), sorted);
    // A second click sorts the other way, with the header's arrow.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onDescricao);
    const QStringList descending{"#101", "#103", "#104", "#102"};
    QCOMPARE(keys(list), descending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    m_window->Fill_Assist(0);
    QCOMPARE(keys(list), descending);

    // Clears the sort so later tests see rows in query order again.
    list->clearSort();
}

void TestQueues::singleRowRefresh()
{
    m_window->Fill_Assist(0);
    ReportList *list = m_window->ListView2();
    // Request 102 becomes priority 3 with a new description.
    m_db->execLic(QStringLiteral(
        "UPDATE tbAssist SET descrit = 'Disco avariado', prioridade_id = 3 WHERE assist_id = 102"));
    // A row the single refresh must not touch.
    m_db->execLic(QStringLiteral("UPDATE tbAssist SET descrit = 'Alterado' WHERE assist_id = 103"));

    // Fill_Assist with a listed id refreshes that row in place. #102 keeps position 1, takes its
    // new text, icon, colour and bold, and becomes selected. #103's change stays unseen.
    m_window->Fill_Assist(102);

    const int row = list->indexOfKey(QStringLiteral("#102"));
    QCOMPARE(row, 1);
    QCOMPARE(list->text(row, kColDescricao), QStringLiteral("Disco avariado"));
    QCOMPARE(list->iconName(row), QueueIcon::P3);
    QVERIFY(list->rowBold(row));
    QCOMPARE(list->rowColor(row), QColor(192, 0, 0));
    QCOMPARE(list->selectedKey(), QStringLiteral("#102"));
    QCOMPARE(list->text(list->indexOfKey(QStringLiteral("#103")), kColDescricao),
             QStringLiteral("Sem prioridade"));

    // Restores both rows and refills, so later tests see the fixture values.
    m_db->execLic(
        QStringLiteral("UPDATE tbAssist SET descrit = 'Impressora', prioridade_id = 1 WHERE assist_id = 102;"
                       "UPDATE tbAssist SET descrit = 'Sem prioridade' WHERE assist_id = 103"));
    m_window->Fill_Assist(0);
}

void TestQueues::unknownRowReloadsAndSelects()
{
    m_window->Fill_Assist(0);
    // Request 109 has no scheduled date, so it belongs in the pending queue, but it is not yet in
    // the list.
    m_db->execLic(QStringLiteral("INSERT INTO tbAssist (assist_id, cliente_main_id, prioridade_id, "
                                 "date_reported, date_for_close, descrit, "
                                 "closed) VALUES (109, 1, 2, datetime('now','localtime'), "
                                 "datetime('now','localtime','+10 day'), 'Novo', 0)"));

    // An id that is not in the list makes the whole queue reload and then select that row. The
    // pending caption rises from 4 to 5.
    m_window->Fill_Assist(109);

    ReportList *list = m_window->ListView2();
    QCOMPARE(keys(list), (QStringList{"#101", "#102", "#103", "#104", "#109"}));
    QCOMPARE(list->selectedKey(), QStringLiteral("#109"));
    QCOMPARE(m_window->TabStrip1()->tabText(0), QStringLiteral("Pedidos Pendentes (5)"));

    // Removes the extra request and refills, so the pending count is back to 4.
    m_db->execLic(QStringLiteral("DELETE FROM tbAssist WHERE assist_id = 109"));
    m_window->Fill_Assist(0);
}

void TestQueues::queueMenu()
{
    m_window->Fill_Assist(0);
    ReportList *list = m_window->ListView2();

    // Released over a row: the row was clicked, so it can be opened.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowPoint(list, 2));
    QVERIFY(m_window->mnPedidos()->isVisible());
    QVERIFY(m_window->mnPedidosAbrir()->isEnabled());
    QVERIFY(m_window->mnPedidosNovo()->isEnabled());
    QVERIFY(!m_window->itemClicked());
    m_window->mnPedidos()->hide();
    // The menu is hidden before Abrir is triggered. Abrir then opens the right-clicked row 2,
    // which is #103.
    m_window->mnPedidosAbrir()->trigger();
    QCOMPARE(m_opened, QList<int>{103});

    // Released over empty space: nothing to open.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, list->viewport()->height() - 3));
    QVERIFY(m_window->mnPedidos()->isVisible());
    QVERIFY(!m_window->mnPedidosAbrir()->isEnabled());
    m_window->mnPedidos()->hide();

    // Novo records 0. A double click on row 0 opens #101, and Return on current row 3 opens #104,
    // giving the order checked below.
    m_window->mnPedidosNovo()->trigger();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, 0));
    list->setFocus();
    list->setCurrentRow(3);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_opened, (QList<int>{103, 0, 101, 104}));
}

void TestQueues::openingWithoutEditor()
{
    // With no opener, Novo, Abrir and Procurar are disabled while Refrescar stays enabled.
    setEditorOpener({});
    m_window->Fill_Assist(0);
    ReportList *list = m_window->ListView2();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowPoint(list, 0));
    QVERIFY(m_window->mnPedidos()->isVisible());
    QVERIFY(!m_window->mnPedidosNovo()->isEnabled());
    QVERIFY(!m_window->mnPedidosAbrir()->isEnabled());
    QVERIFY(!m_window->mnPedidosProcurar()->isEnabled());
    QVERIFY(m_window->mnPedidosRefrescar()->isEnabled());
    // Double-click has nothing to open either, and does not fail.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, 0));
    QVERIFY(m_opened.isEmpty());
}

void TestQueues::procurar_data()
{
    QTest::addColumn<QVariant>("typed"); // null = Cancel
    QTest::addColumn<QList<int>>("opened");
    QTest::addColumn<QStringList>("messages");

    const QStringList notFound{"PA não encontrado."};
    // Surrounding blanks are trimmed, so " 105 " opens 105. Closed request 107 is found though it
    // is in no open queue. Letters, an unknown number and a quoted string each give the same
    // not-found message. Blank input does nothing and shows nothing.
    QTest::newRow("a request") << QVariant(QStringLiteral(" 105 ")) << QList<int>{105} << QStringList{};
    QTest::newRow("a closed request") << QVariant(QStringLiteral("107")) << QList<int>{107} << QStringList{};
    QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << QList<int>{} << notFound;
    QTest::newRow("no such number") << QVariant(QStringLiteral("999")) << QList<int>{} << notFound;
    QTest::newRow("quote") << QVariant(QStringLiteral("1' OR '1'='1")) << QList<int>{} << notFound;
    QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << QList<int>{} << QStringList{};
    QTest::newRow("cancel") << QVariant() << QList<int>{} << QStringList{};
}

void TestQueues::procurar()
{
    QFETCH(QVariant, typed);
    QFETCH(QList<int>, opened);
    QFETCH(QStringList, messages);

    // The scripted input box returns the queued answer, and nullopt plays a Cancel.
    m_ui->inputAnswers.enqueue(typed.isNull() ? std::nullopt : std::optional<QString>(typed.toString()));
    m_window->mnPedidosProcurar_Click();

    // The first recorded UI call is the input prompt, with its text and title.
    QCOMPARE(m_ui->calls.value(0).kind, QStringLiteral("input"));
    QCOMPARE(m_ui->calls.value(0).text, QStringLiteral("Digite o Nº de Pedido (PA):"));
    QCOMPARE(m_ui->calls.value(0).title, QStringLiteral("Procurar Pedido de Assistência"));
    QCOMPARE(m_opened, opened);
    QCOMPARE(m_ui->messages(), messages);
    if (!messages.isEmpty()) {
        QCOMPARE(m_ui->calls.last().icon, MsgIcon::Information);
        // A not-found message uses the window title as its title.
        QCOMPARE(m_ui->calls.last().title, m_window->windowTitle());
    }
    // A busy depth of 0 means every busy state begun during the search was ended.
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestQueues::searchButton_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QList<int>>("opened");
    QTest::addColumn<QStringList>("messages");

    // The search button differs from the menu search: its message quotes the typed text, letters
    // included. An empty answer does nothing.
    QTest::newRow("a request") << QVariant(QStringLiteral("104")) << QList<int>{104} << QStringList{};
    QTest::newRow("no such number") << QVariant(QStringLiteral("999")) << QList<int>{}
                                    << QStringList{"O pedido nº '999' não existe. "};
    QTest::newRow("letters") << QVariant(QStringLiteral("x1")) << QList<int>{}
                             << QStringList{"O pedido nº 'x1' não existe. "};
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << QList<int>{} << QStringList{};
    QTest::newRow("cancel") << QVariant() << QList<int>{} << QStringList{};
}

void TestQueues::searchButton()
{
    QFETCH(QVariant, typed);
    QFETCH(QList<int>, opened);
    QFETCH(QStringList, messages);

    m_ui->inputAnswers.enqueue(typed.isNull() ? std::nullopt : std::optional<QString>(typed.toString()));
    m_window->Command1_Click();

    QCOMPARE(m_ui->calls.value(0).text, QStringLiteral("Digite o nº de Pedido (PA):"));
    QCOMPARE(m_ui->calls.value(0).title, QStringLiteral("Procurar Nº Pedido"));
    QCOMPARE(m_opened, opened);
    QCOMPARE(m_ui->messages(), messages);
    if (!messages.isEmpty())
        QCOMPARE(m_ui->calls.last().icon, MsgIcon::Information);
}

void TestQueues::failedFillKeepsRowsAndReports()
{
    ReportCatcher reports;
    m_window->Fill_Assist(0);
    QCOMPARE(m_window->ListView2()->rowCount(), 4);
    // Saves the view's SQL so the view can be recreated once the failure has been tested.
    Recordset rs = m_window->cnLic().execute(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'vwAssist_software'"));
    const QString view = rs.field(QStringLiteral("sql")).toString();
    rs.close();
    QVERIFY(!view.isEmpty());
    // Dropping the view makes the next fill fail partway.
    m_db->execLic(QStringLiteral("DROP VIEW vwAssist_software"));

    m_window->Fill_Assist(0);

    // The failed fill keeps the four rows already shown and files one report naming frmMain and
    // Fill_Assist at positions 2 and 3. It also leaves no busy state open.
    QCOMPARE(m_window->ListView2()->rowCount(), 4);
    QCOMPARE(reports.reports.size(), 1);
    QCOMPARE(reports.reports[0].value(2), QStringLiteral("frmMain"));
    QCOMPARE(reports.reports[0].value(3), QStringLiteral("Fill_Assist"));
    QCOMPARE(m_ui->busyDepth, 0);
    // Recreates the view from its saved SQL for later tests.
    m_db->execLic(view);
}

QTEST_MAIN(TestQueues)
#include "tst_Queues.moc"
