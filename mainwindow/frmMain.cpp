/*
 * Builds the main window from its areas (header, work list, call log, and the queue frame with its
 * statistics pane), lays them out, wires their signals and timers and sets the keyboard order. The
 * session's link and login states drive the areas: showLink enables or empties them and starts
 * their fills, and showLogin gives each column layout the user and fills the queues. A resize
 * passes the width change in twips to the column shares of three lists. Unloading stops the
 * timers, signals the areas, closes the session and emits unloaded, and it runs once whether
 * reached through closeEvent or unloadProgram.
 */
#include "mainwindow/frmMain.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/services/Clock.h"
#include "foundation/ui/ClickableLabel.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/ReportList.h"
#include "foundation/ui/Twips.h"
#include "mainwindow/ColumnShares.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/MainShortcuts.h"
#include "mainwindow/QueueQueries.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kFrmMain = QStringLiteral("frmMain");

// Size the window was drawn at; the first resize measures its change from here.
constexpr int kDesignWidthTwips = 15840;
// Stored together with the design width, but Form_Resize uses only the width change.
constexpr int kDesignHeightTwips = 10020;
// Lower limits on the size Form_Resize measures, so a very small window does not shrink the column
// shares beyond them.
constexpr int kMinWidthTwips = 4000;
constexpr int kMinHeightTwips = 2000;
// Left free at the bottom of the screen when the window is placed at start-up.
constexpr int kTaskbarTwips = 425;

const ProcedureNames proc(kFrmMain);

} // namespace

// Several initialisers read members set earlier in this list, such as m_queues from m_queueFrame
// and the tab strip and list from m_queues, so the members must be declared in this order.
frmMain::frmMain(QWidget *parent)
    : QWidget(parent), m_session(new AppSession(this)), m_areaSignals(new MainAreaSignals(this)),
      m_windowPrompt(this), m_header(new MainHeader(this)), m_work(new MainWorkArea(this)),
      m_calls(new MainCallArea(this)), m_queueFrame(new MainQueueFrame(*this, *m_session, this)),
      m_queues(m_queueFrame->queues()), m_TabStrip1(m_queues->TabStrip1()),
      m_ListView2(m_queues->ListView2()), m_stats(m_queueFrame->stats()),
      m_listMenus(new MainListMenus({ListView1(), m_ListView2, ListView4()}, this)), m_menus(this),
      m_timers(new MainTimers(*m_areaSignals, this))
{
    setObjectName(kFrmMain);
    setWindowTitle(QStringLiteral("Orvane - Helvora"));
    setWindowIcon(mainPicture("orvane"));
    // The smallest size is the layout's own: below it controls would overlap.
    layOut();
    wireEvents();
    buildKeyboard();
    // The window prompt serves as the login prompt until setLoginPrompt installs a function.
    m_session->setWindow(this);
    m_session->setLoginPrompt(&m_windowPrompt);
    connect(m_session, &AppSession::linkStateChanged, this, &frmMain::showLink);
    connect(m_session, &AppSession::loginStateChanged, this, &frmMain::showLogin);
    // Run last, once the layout and all connections exist.
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::layOut()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(6);
    layout->addWidget(m_header);
    auto *lists = new QHBoxLayout;
    lists->setContentsMargins(8, 0, 8, 0);
    // The work list and the call log share the width 2 : 3, so a wide screen widens both.
    lists->addLayout(m_work->makeLayout(), 2);
    lists->addLayout(m_calls->makeLayout(), 3);
    layout->addLayout(lists);

    auto *queues = new QHBoxLayout;
    queues->setContentsMargins(8, 0, 8, 0);
    queues->addWidget(m_queueFrame);
    // Stretch 1 gives the queue row the spare height.
    layout->addLayout(queues, 1);
}

void frmMain::wireEvents()
{
    // Clicking either link's status retries the connections at once.
    connect(m_header->Label_ServerLocal_Status(), &ClickableLabel::clicked, this, &frmMain::Timer2_Timer);
    connect(m_header->Label_LicServer_Status(), &ClickableLabel::clicked, this, &frmMain::Timer2_Timer);
    // Toggled, not clicked: a program that ticks the box counts as well.
    connect(FXTel(), &QCheckBox::toggled, m_session, &AppSession::setTakesCalls);
    // Only a click reconnects; a toggle made by code only updates the session.
    connect(FXTel(), &QCheckBox::clicked, this, &frmMain::Timer2_Timer);
    connect(m_header->Label_ISDN_Status(), &ClickableLabel::clicked, this, &frmMain::ReStart);
    connect(m_work->FXTodos(), &QCheckBox::clicked, this, &frmMain::Fill_Working);
    connect(m_calls, &MainCallArea::daysLeft, this, &frmMain::Fill_Calls);
    connect(m_stats, &MainStatsPane::changed, this, &frmMain::Fill_Stats);
    connect(m_TabStrip1, &QTabBar::currentChanged, this, &frmMain::TabStrip1_Click);
    connect(Command1(), &QPushButton::clicked, this, &frmMain::Command1_Click);

    connect(m_listMenus, &MainListMenus::menuRequested, this, &frmMain::showListMenu);

    connect(m_menus.mnPedidosNovo, &QAction::triggered, this, &frmMain::mnPedidosNovo_Click);
    connect(m_menus.mnPedidosAbrir, &QAction::triggered, this, &frmMain::mnPedidosAbrir_Click);
    connect(m_menus.mnPedidosProcurar, &QAction::triggered, this, &frmMain::mnPedidosProcurar_Click);
    connect(m_menus.mnPedidosRefrescar, &QAction::triggered, this, &frmMain::mnPedidosRefrescar_Click);
    connect(m_menus.mnSobre, &QAction::triggered, this, &frmMain::mnSobre_Click);

    connect(Timer1(), &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(Timer2(), &QTimer::timeout, this, &frmMain::Timer2_Timer);
    connect(Timer3(), &QTimer::timeout, this, &frmMain::Timer3_Timer);
    connect(Timer4(), &QTimer::timeout, this, &frmMain::Timer4_Timer);
}

void frmMain::buildKeyboard()
{
    // Visual order: the header's links, then left to right and top to bottom.
    const QList<QWidget *> order = QList<QWidget *>{Label_ServerLocal_Status(),
                                                    Label_LicServer_Status(),
                                                    Label_ISDN_Status(),
                                                    FXTodos(),
                                                    ListView4(),
                                                    FXTel(),
                                                    FXData_Inicio(),
                                                    FXData_Fim(),
                                                    ListView1(),
                                                    m_TabStrip1,
                                                    Command1(),
                                                    m_ListView2} +
                                   m_stats->tabOrder();
    // Chains each widget to the next, so the statistics pane's own controls come after the queue
    // list.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The menus only show their keys; these shortcuts do the work.
    auto *keys = new MainShortcuts(this, *m_session, *m_queues);
    connect(keys, &MainShortcuts::refreshFocused, this, &frmMain::refreshFocusedList);
    connect(keys, &MainShortcuts::newRequest, this, &frmMain::mnPedidosNovo_Click);
    connect(keys, &MainShortcuts::search, this, &frmMain::mnPedidosProcurar_Click);
}

void frmMain::refreshFocusedList()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // True for the list itself and for any widget inside it, such as its viewport.
    auto has = [focus](const ReportList *list) { return list == focus || list->isAncestorOf(focus); };
    if (has(m_ListView2))
        mnPedidosRefrescar_Click();
    else if (has(ListView4()))
        Fill_Working();
    else if (has(ListView1()))
        Fill_Calls();
}

// ---- Load, resize, unload ----

void frmMain::Form_Load()
{
    guarded(proc("Form_Load", ReportRule::Filtered), [this] {
        m_previousTwips = QSize(kDesignWidthTwips, kDesignHeightTwips);
        // Fills the screen the window is on, or the primary screen, less a band at the bottom.
        if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect area = s->geometry();
            move(area.topLeft());
            resize(area.width(), area.height() - twipsToPixels(kTaskbarTwips));
        }
        m_header->FXUtilizador()->setVisible(true);
        const QDate today = clock().now().date();
        FXData_Inicio()->setDate(today);
        FXData_Fim()->setDate(today);
    });
}

void frmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timers start on the first show only, and only when autostart is set.
    if (!m_started && m_autoStart)
        m_timers->start();
    m_started = true;
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmMain::Form_Resize()
{
    guarded(proc("Form_Resize", ReportRule::Filtered), [this] {
        // A minimised window keeps the previous size, so restoring it gives no change.
        if (isMinimized())
            return;
        const int width = std::max(pixelsToTwips(this->width()), kMinWidthTwips);
        const int height = std::max(pixelsToTwips(this->height()), kMinHeightTwips);
        // The lists grow with the window through the layout; their columns share the change.
        const int deltaW = width - m_previousTwips.width();
        for (ColumnShares *shares : {m_calls->shares(), m_queueFrame->shares(), m_stats->shares()})
            shares->apply(deltaW);
        // The clamped values become the base for the next resize.
        m_previousTwips = QSize(width, height);
    });
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!m_unloaded)
        Form_Unload();
    event->accept();
}

void frmMain::Form_Unload()
{
    // Set first, so showLink ignores the link changes the closing session reports and a second
    // unload call is skipped.
    m_unloaded = true;
    m_timers->stop();
    Q_EMIT m_areaSignals->unloading();
    // Lets events posted while handling unloading run before the session closes, and again before
    // unloaded is emitted.
    QCoreApplication::processEvents();
    m_session->close();
    QCoreApplication::processEvents();
    Q_EMIT unloaded();
}

void frmMain::unloadProgram()
{
    close();
    // Unloads here if close() did not reach closeEvent; the flag keeps it from running twice.
    if (!m_unloaded)
        Form_Unload();
}

// ---- Start-up and connections ----

void frmMain::Timer3_Timer()
{
    // Stopped first, so ReStart runs once each time the timer is started.
    Timer3()->stop();
    ReStart();
}

void frmMain::Timer2_Timer()
{
    Timer2()->stop();
    // The work list is refilled only when reconnect reports success.
    if (m_session->reconnect())
        Fill_Working();
}

void frmMain::showLink(AppSession::Link link, AppSession::LinkState state)
{
    // The program is ending: a link lost meanwhile is not worth showing.
    if (m_unloaded)
        return;
    m_header->showLink(link, state);
    // An idle link changes only the header.
    if (state == AppSession::LinkState::Idle)
        return;
    if (state == AppSession::LinkState::Connecting) {
        // Draws the connecting state at once instead of on the next pass of the event loop.
        repaint();
        return;
    }
    const bool up = state == AppSession::LinkState::Up;
    // The main link serves the call log and the queue frame's main part; any other link serves the
    // queues and the work list.
    if (link == AppSession::Link::Main) {
        m_calls->showLinkUp(up);
        m_queueFrame->showMainLinkUp(up);
    } else {
        m_queueFrame->showLicLinkUp(up);
        m_work->showLinkUp(up);
    }
    repaint();
    // The main link coming up reloads the calls; another link coming up reloads the queues, but
    // only when a user is logged in.
    if (up && link == AppSession::Link::Main)
        Fill_Calls();
    else if (up && loggedIn())
        Fill_Assist(0);
}

void frmMain::setLoginPrompt(LoginFunction prompt)
{
    // An empty function falls back to the login window. The session is given only a pointer, so
    // the function prompt stays owned here.
    m_functionPrompt = prompt ? std::make_unique<FunctionLoginPrompt>(std::move(prompt)) : nullptr;
    m_session->setLoginPrompt(m_functionPrompt ? m_functionPrompt.get() : &m_windowPrompt);
}

void frmMain::showLogin(AppSession::LoginState state)
{
    if (state == AppSession::LoginState::Refused) {
        // A refused login ends the program.
        unloadProgram();
        return;
    }
    if (state != AppSession::LoginState::LoggedIn)
        return;
    const QString user = m_session->user();
    m_header->FXUtilizador()->setText(user);
    for (ColumnLayout *columns :
         {m_queues->columns(), m_calls->columns(), m_stats->columns(), m_work->columns()})
        columns->setUser(user);
    Fill_Assist(0);
    m_ListView2->show();
    m_TabStrip1->show();
}

QString frmMain::userName() const
{
    // Before login, the header's placeholder name is used.
    return loggedIn() ? m_session->user() : MainHeader::noUser();
}

double frmMain::columnWidthTwips(const ReportList *list, int column) const
{
    if (list == ListView1())
        return m_calls->shares()->widthTwips(column);
    if (list == m_ListView2)
        return m_queueFrame->shares()->widthTwips(column);
    if (list == ListView3())
        return m_stats->shares()->widthTwips(column);
    // Lists without column shares, such as the work list, report a width of 0.
    return 0;
}

// ---- Queues ----

void frmMain::TabStrip1_Click()
{
    // Each step goes on past a failure of the one before.
    if (selectedTab() != QueueQueries::kTabStatistics) {
        m_stats->hide();
        Fill_Assist(0);
        return;
    }
    // The statistics pane is shown over the queue list and opened on the application database for
    // the current user.
    m_stats->show();
    m_stats->raise();
    m_stats->open(cnLic(), userName());
    Fill_Stats();
}

void frmMain::showListMenu(ReportList *list, bool onRow, const QPoint &globalPos)
{
    if (list == m_ListView2) {
        // The menu's entries depend on whether an editor is installed and whether the click fell
        // on a row.
        m_menus.offerPedidos(bool(editorOpener()), onRow);
        m_menus.mnPedidos->popup(globalPos);
    } else if (list == ListView1()) {
        // The menus of the other lists are left to their areas through signals.
        Q_EMIT m_areaSignals->callsMenu(onRow, globalPos);
    } else if (list == ListView4()) {
        Q_EMIT m_areaSignals->workingMenu(onRow, globalPos);
    }
}

void frmMain::showPedidosMenu(const QPoint &globalPos)
{
    showListMenu(m_ListView2, itemClicked(), globalPos);
}

} // namespace orvane
