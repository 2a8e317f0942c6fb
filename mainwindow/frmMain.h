/*
 * Declares the main window that lays out its areas and hands their controls to the subsystems that
 * fill them. Session work (connections, login, link state, call-taking) forwards to AppSession,
 * and queue work (fills, tabs, the request menu) forwards to RequestQueues. Start-up and refresh
 * calls such as Timer1_Timer, Fill_Working, Fill_Calls and ReStart only emit a MainAreaSignals
 * signal, so what they do depends on which subsystems connected to those signals. Link and login
 * changes reach the window as AppSession states, which the private show methods take. The
 * accessors return pointers owned by the area objects, so a subsystem reaches a control without
 * knowing which area built it.
 */
#pragma once

#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/MainHost.h"
#include "mainwindow/AppSession.h"
#include "mainwindow/InstallationSummary.h"
#include "mainwindow/LoginPrompt.h"
#include "mainwindow/MainCallArea.h"
#include "mainwindow/MainHeader.h"
#include "mainwindow/MainListMenus.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/MainQueueFrame.h"
#include "mainwindow/MainStatsPane.h"
#include "mainwindow/MainTimers.h"
#include "mainwindow/MainWorkArea.h"
#include "mainwindow/RequestQueues.h"
#include "mainwindow/frmLogin.h"

#include <QSize>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTimer;

namespace orvane {

// These are only declared here because the window uses them through pointers and references, so
// their headers are not needed.
class ClickableLabel;
class ColumnShares;
class Connection;
class ReportList;

// The main window: header with the state of the three links, the work in progress, the
// call log, the request queues and the daily statistics. It lays out those areas (each a
// class of its own) and shows the state its session holds. The work list, the call log, the call-server link
// and the statistics are driven by their own subsystems through the window's area signals; an area nobody
// serves stays empty and its timer is not started.
class frmMain : public QWidget, public MainAreas {
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // MainHost
    Connection &cnLic() override { return m_session->cnLic(); }
    // Both connections are references into the session, so they stay valid only while m_session
    // does.
    Connection &cnMain() override { return m_session->cnMain(); }
    QString userName() const override;
    void Fill_Assist(int assistId) override { m_queues->Fill_Assist(assistId); }
    // If no subsystem connected fillWorking, emitting it does nothing and the work list keeps its
    // contents.
    void Fill_Working() override { Q_EMIT m_areaSignals->fillWorking(); }
    // Subsystems get the window itself as their host widget.
    QWidget *hostWindow() override { return this; }
    MainAreaSignals &areaSignals() override { return *m_areaSignals; }

    AppSession &session() const { return *m_session; }
    // For callers that answer the login with a function; empty: the login window.
    using LoginAnswer = orvane::LoginAnswer;
    using LoginFunction = FunctionLoginPrompt::Function;
    void setLoginPrompt(LoginFunction prompt);

    // Start-up and connections.
    void Timer1_Timer() { Q_EMIT m_areaSignals->timer1(); }
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer() { Q_EMIT m_areaSignals->timer4(); }
    void ConnectLicServer() { m_session->ConnectLicServer(); }
    void ConnectMainServer() { m_session->ConnectMainServer(); }
    void ReStart() { Q_EMIT m_areaSignals->reStart(); }
    void Fill_Calls() { Q_EMIT m_areaSignals->fillCalls(); }
    void Fill_Stats() { Q_EMIT m_areaSignals->fillStats(); }

    // Queues, kept by RequestQueues; these forward to it.
    RequestQueues *queues() const { return m_queues; }
    void Fill_Totais() { m_queues->Fill_Totais(); }
    void TabStrip1_Click();
    int selectedTab() const { return m_queues->selectedTab(); } // 1 to 8
    void selectTab(int tab) { m_queues->selectTab(tab); }
    void mnPedidosNovo_Click() { m_queues->mnPedidosNovo_Click(); }
    void mnPedidosAbrir_Click() { m_queues->mnPedidosAbrir_Click(); }
    void mnPedidosProcurar_Click() { m_queues->mnPedidosProcurar_Click(); }
    // Refreshing takes the same path as the host interface's Fill_Assist and passes 0 as the id.
    void mnPedidosRefrescar_Click() { Fill_Assist(0); }
    void mnSobre_Click() { showInstallationSummary(); }
    void Command1_Click() { m_queues->Command1_Click(); }
    // Right-button release over the queue list: enables "Abrir" by the item-click flag.
    void showPedidosMenu(const QPoint &globalPos);

    // Session state.
    bool loggedIn() const { return m_session->loggedIn(); }
    bool isUnloaded() const { return m_unloaded; }
    // Both link checks ask the session's isUsable for the matching Link value, and takesCalls is
    // likewise answered by the session.
    bool licServerUp() const override { return m_session->isUsable(AppSession::Link::Lic); }
    bool mainServerUp() const override { return m_session->isUsable(AppSession::Link::Main); }
    bool takesCalls() const override { return m_session->takesCalls(); }
    // The item-click flag is stored by the list-menu helper. It must be set before the
    // right-button release for showPedidosMenu to enable Abrir.
    bool itemClicked() const { return m_listMenus->itemClicked(); }
    void setItemClicked(bool on) { m_listMenus->setItemClicked(on); }
    // The start-up timers start when the window is first shown, unless switched off.
    void setAutoStart(bool on) { m_autoStart = on; }
    QSize previousSizeTwips() const { return m_previousTwips; }
    // The list is passed in, so this works for any of the report lists, whichever area owns them.
    double columnWidthTwips(const ReportList *list, int column) const;

    // Controls, for the subsystems that drive them.
    ReportList *ListView1() const override { return m_calls->ListView1(); }
    // The second list and the tab strip are held by the window directly instead of by an area
    // object.
    ReportList *ListView2() const { return m_ListView2; }
    ReportList *ListView3() const override { return m_stats->ListView3(); }
    ReportList *ListView4() const override { return m_work->ListView4(); }
    QTabBar *TabStrip1() const { return m_TabStrip1; }
    QCheckBox *FXTel() const { return m_calls->FXTel(); }
    QCheckBox *FXTodos() const override { return m_work->FXTodos(); }
    QDateEdit *FXData_Inicio() const override { return m_calls->FXData_Inicio(); }
    QDateEdit *FXData_Fim() const override { return m_calls->FXData_Fim(); }
    QComboBox *FXUtilizador_ID() const override { return m_stats->FXUtilizador_ID(); }
    QDateEdit *FXDate() const override { return m_stats->FXDate(); }
    QLineEdit *FXContagem() const override { return m_stats->FXContagem(); }
    // This returns the statistics pane itself, seen as a QFrame.
    QFrame *Frame4() const { return m_stats; }
    QLabel *FXUtilizador() const { return m_header->FXUtilizador(); }
    QLabel *Label_ServerLocal() const { return m_header->Label_ServerLocal(); }
    QLabel *Label_LicServer() const { return m_header->Label_LicServer(); }
    QLabel *Label_ISDN() const override { return m_header->Label_ISDN(); }
    ClickableLabel *Label_ServerLocal_Status() const { return m_header->Label_ServerLocal_Status(); }
    ClickableLabel *Label_LicServer_Status() const { return m_header->Label_LicServer_Status(); }
    ClickableLabel *Label_ISDN_Status() const override { return m_header->Label_ISDN_Status(); }
    QPushButton *Command1() const { return m_queueFrame->Command1(); }
    // The menus and actions are pointers copied out of m_menus, which the window holds by value.
    QMenu *mnCalls() const override { return m_menus.mnCalls; }
    QMenu *mnPedidos() const { return m_menus.mnPedidos; }
    QMenu *mnWorking() const override { return m_menus.mnWorking; }
    QAction *mnCallsRegistarPedido() const override { return m_menus.mnCallsRegistarPedido; }
    QAction *mnCallsRefrescar() const override { return m_menus.mnCallsRefrescar; }
    QAction *mnPedidosNovo() const { return m_menus.mnPedidosNovo; }
    QAction *mnPedidosAbrir() const { return m_menus.mnPedidosAbrir; }
    QAction *mnPedidosProcurar() const { return m_menus.mnPedidosProcurar; }
    QAction *mnPedidosRefrescar() const { return m_menus.mnPedidosRefrescar; }
    QAction *mnWorkingAbrir() const override { return m_menus.mnWorkingAbrir; }
    QAction *mnWorkingPausa() const override { return m_menus.mnWorkingPausa; }
    QAction *mnWorkingTerminar() const override { return m_menus.mnWorkingTerminar; }
    // The four timers live in m_timers, and these accessors expose them directly.
    QTimer *Timer1() const { return m_timers->Timer1; }
    QTimer *Timer2() const { return m_timers->Timer2; }
    QTimer *Timer3() const { return m_timers->Timer3; }
    QTimer *Timer4() const { return m_timers->Timer4; }

Q_SIGNALS:
    // The window has unloaded: the program ends.
    void unloaded();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void layOut();
    void wireEvents();
    void buildKeyboard();
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void showLink(AppSession::Link link, AppSession::LinkState state);
    void showLogin(AppSession::LoginState state);
    void showListMenu(ReportList *list, bool onRow, const QPoint &globalPos);
    void refreshFocusedList();
    void unloadProgram();

    AppSession *m_session;
    MainAreaSignals *m_areaSignals;
    // The window prompt is held by value, so it exists for the whole life of the window.
    LoginWindowPrompt m_windowPrompt;
    std::unique_ptr<LoginPrompt> m_functionPrompt;
    bool m_unloaded = false;
    bool m_autoStart = true;
    bool m_started = false;
    // This holds the value that previousSizeTwips returns.
    QSize m_previousTwips;

    MainHeader *m_header;
    MainWorkArea *m_work;
    MainCallArea *m_calls;
    MainQueueFrame *m_queueFrame;
    RequestQueues *m_queues;
    QTabBar *m_TabStrip1;
    ReportList *m_ListView2;
    MainStatsPane *m_stats;
    MainListMenus *m_listMenus;
    MainMenus m_menus;
    MainTimers *m_timers;
};

} // namespace orvane
