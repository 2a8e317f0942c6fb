#pragma once

#include "foundation/ui/MainHost.h"
#include "mainwindow/AppSession.h"
#include "mainwindow/LoginPrompt.h"
#include "mainwindow/MainHeader.h"
#include "mainwindow/frmLogin.h"

#include <QSize>
#include <QWidget>
#include <functional>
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

class ClickableLabel;
class ColumnLayout;
class ColumnShares;
class Connection;
class MainAreaSignals;
class ReportList;
class RequestQueues;

// The main window: header with the state of the three links, the work in progress, the
// call log, the request queues and the daily statistics. It shows the state its session
// holds. The work list, the call log, the call-server link and the statistics are driven
// by their own subsystems through the window's area signals; an area nobody serves stays
// empty and its timer is not started.
class frmMain : public QWidget, public MainAreas {
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // MainHost
    Connection &cnLic() override;
    Connection &cnMain() override;
    QString userName() const override;
    void Fill_Assist(int assistId) override;
    void Fill_Working() override;
    QWidget *hostWindow() override { return this; }
    MainAreaSignals &areaSignals() override { return *m_areaSignals; }

    AppSession &session() const { return *m_session; }
    // For callers that answer the login with a function; empty: the login window.
    using LoginAnswer = orvane::LoginAnswer;
    using LoginFunction =
        std::function<LoginAnswer(const QString &proposedUser, const QString &proposedPassword)>;
    void setLoginPrompt(LoginFunction prompt);

    // Start-up and connections.
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void ConnectLicServer();
    void ConnectMainServer();
    void ReStart();
    void Fill_Calls();
    void Fill_Stats();

    // Queues, kept by RequestQueues; these forward to it.
    RequestQueues *queues() const { return m_queues; }
    void Fill_Totais();
    void TabStrip1_Click();
    int selectedTab() const; // 1 to 8
    void selectTab(int tab);
    void mnPedidosNovo_Click();
    void mnPedidosAbrir_Click();
    void mnPedidosProcurar_Click();
    void mnPedidosRefrescar_Click();
    void mnSobre_Click();
    void Command1_Click();
    // Right-button release over the queue list: enables "Abrir" by the item-click flag.
    void showPedidosMenu(const QPoint &globalPos);

    // Session state.
    bool loggedIn() const { return m_session->loggedIn(); }
    bool isUnloaded() const { return m_unloaded; }
    bool licServerUp() const override;
    bool mainServerUp() const override;
    bool itemClicked() const { return m_itemClicked; }
    void setItemClicked(bool on) { m_itemClicked = on; }
    // The start-up timers start when the window is first shown, unless switched off.
    void setAutoStart(bool on) { m_autoStart = on; }
    QSize previousSizeTwips() const { return m_previousTwips; }
    double columnWidthTwips(const ReportList *list, int column) const;

    // Controls, for the subsystems that drive them.
    ReportList *ListView1() const override { return m_ListView1; }
    ReportList *ListView2() const { return m_ListView2; }
    ReportList *ListView3() const override { return m_ListView3; }
    ReportList *ListView4() const override { return m_ListView4; }
    QTabBar *TabStrip1() const { return m_TabStrip1; }
    QCheckBox *FXTel() const override { return m_FXTel; }
    QCheckBox *FXTodos() const override { return m_FXTodos; }
    QDateEdit *FXData_Inicio() const override { return m_FXData_Inicio; }
    QDateEdit *FXData_Fim() const override { return m_FXData_Fim; }
    QComboBox *FXUtilizador_ID() const override { return m_FXUtilizador_ID; }
    QDateEdit *FXDate() const override { return m_FXDate; }
    QLineEdit *FXContagem() const override { return m_FXContagem; }
    QFrame *Frame4() const { return m_Frame4; }
    QLabel *FXUtilizador() const { return m_header->FXUtilizador(); }
    QLabel *Label_ServerLocal() const { return m_header->Label_ServerLocal(); }
    QLabel *Label_LicServer() const { return m_header->Label_LicServer(); }
    QLabel *Label_ISDN() const override { return m_header->Label_ISDN(); }
    ClickableLabel *Label_ServerLocal_Status() const { return m_header->Label_ServerLocal_Status(); }
    ClickableLabel *Label_LicServer_Status() const { return m_header->Label_LicServer_Status(); }
    ClickableLabel *Label_ISDN_Status() const override { return m_header->Label_ISDN_Status(); }
    QPushButton *Command1() const { return m_Command1; }
    QMenu *mnCalls() const override { return m_mnCalls; }
    QMenu *mnPedidos() const { return m_mnPedidos; }
    QMenu *mnWorking() const override { return m_mnWorking; }
    QAction *mnCallsRegistarPedido() const override { return m_mnCallsRegistarPedido; }
    QAction *mnCallsRefrescar() const override { return m_mnCallsRefrescar; }
    QAction *mnPedidosNovo() const { return m_mnPedidosNovo; }
    QAction *mnPedidosAbrir() const { return m_mnPedidosAbrir; }
    QAction *mnPedidosProcurar() const { return m_mnPedidosProcurar; }
    QAction *mnPedidosRefrescar() const { return m_mnPedidosRefrescar; }
    QAction *mnWorkingAbrir() const override { return m_mnWorkingAbrir; }
    QAction *mnWorkingPausa() const override { return m_mnWorkingPausa; }
    QAction *mnWorkingTerminar() const override { return m_mnWorkingTerminar; }
    QTimer *Timer1() const { return m_Timer1; }
    QTimer *Timer2() const { return m_Timer2; }
    QTimer *Timer3() const { return m_Timer3; }
    QTimer *Timer4() const { return m_Timer4; }

Q_SIGNALS:
    // The window has unloaded: the program ends.
    void unloaded();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWorkAreas();
    void buildMenus();
    void buildTimers();
    void wireEvents();

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void startTimers();
    void showLink(AppSession::Link link, AppSession::LinkState state);
    void showLogin(AppSession::LoginState state);
    void setLicAreas(bool up);
    void setMainAreas(bool up);
    void listMouseReleased(ReportList *list, Qt::MouseButton button);
    void showListMenu(ReportList *list, const QPoint &globalPos);
    void buildKeyboard();
    void refreshFocusedList();
    bool queuesReady() const;
    void unloadProgram();

    AppSession *m_session;
    MainAreaSignals *m_areaSignals;
    LoginWindowPrompt m_windowPrompt;
    std::unique_ptr<LoginPrompt> m_functionPrompt;
    bool m_unloaded = false;
    bool m_itemClicked = false;
    bool m_autoStart = true;
    bool m_started = false;
    QSize m_previousTwips;

    MainHeader *m_header;

    // Work in progress and call log.
    QLabel *m_Label3;
    QCheckBox *m_FXTodos;
    ReportList *m_ListView4;
    QLabel *m_Label7;
    QCheckBox *m_FXTel;
    QLabel *m_FXData_Inicio_Label;
    QDateEdit *m_FXData_Inicio;
    QLabel *m_FXData_Fim_Label;
    QDateEdit *m_FXData_Fim;
    ReportList *m_ListView1;

    // Queues and statistics.
    RequestQueues *m_queues;
    QFrame *m_Frame2;
    QPushButton *m_Command1;
    QTabBar *m_TabStrip1;
    ReportList *m_ListView2;
    QFrame *m_Frame4;
    QLabel *m_FXUtilizador_ID_Label;
    QComboBox *m_FXUtilizador_ID;
    QLabel *m_FXDate_Label;
    QDateEdit *m_FXDate;
    QLabel *m_FXContagem_Label;
    QLineEdit *m_FXContagem;
    ReportList *m_ListView3;

    ColumnShares *m_sharesListView1;
    ColumnShares *m_sharesListView2;
    ColumnShares *m_sharesListView3;
    ColumnLayout *m_columnsListView1;
    ColumnLayout *m_columnsListView3;
    ColumnLayout *m_columnsListView4;

    QMenu *m_mnCalls;
    QAction *m_mnCallsRegistarPedido;
    QAction *m_mnCallsRefrescar;
    QMenu *m_mnPedidos;
    QAction *m_mnPedidosNovo;
    QAction *m_mnPedidosAbrir;
    QAction *m_mnPedidosProcurar;
    QAction *m_mnPedidosRefrescar;
    QAction *m_mnSobre;
    QMenu *m_mnWorking;
    QAction *m_mnWorkingAbrir;
    QAction *m_mnWorkingPausa;
    QAction *m_mnWorkingTerminar;

    QTimer *m_Timer1;
    QTimer *m_Timer2;
    QTimer *m_Timer3;
    QTimer *m_Timer4;
};

} // namespace orvane
