#pragma once

#include <QObject>

class QAction;
class QDateEdit;
class QMenu;
class QPoint;

namespace orvane {

class MainHost;
class MainLinks;
class ReportList;

// The main-window controls of the call log.
struct CallLogView {
    ReportList *ListView1 = nullptr;
    QDateEdit *FXData_Inicio = nullptr;
    QDateEdit *FXData_Fim = nullptr;
    QMenu *mnCalls = nullptr;
    QAction *mnCallsRegistarPedido = nullptr;
    QAction *mnCallsRefrescar = nullptr;
};

class CallNotifier;

// The telephone calls logged by the call server between two dates, the answered flag,
// and new requests for a caller's customer. The links say whether each database may be
// used, and whether a new call is also notified on the desktop ("Ligado").
class CallLog : public QObject {
    Q_OBJECT

public:
    CallLog(MainHost &host, const MainLinks &links, CallLogView view, QObject *parent = nullptr);

    void Fill_Calls();
    void ListView1_ItemCheck(int row, bool checked);
    // Right-button release over the list.
    void showMenu(bool itemClicked, const QPoint &globalPos);
    void mnCallsRegistarPedido_Click();
    // A call-server notification: the new call is shown and the window comes forward.
    void showNewCall();
    // Brings the main window forward, as far as the desktop allows.
    void raiseWindow();

private:
    void notifyNewCall();
    void registerFromNotification(const QString &callKey);

    MainHost &m_host;
    const MainLinks &m_links;
    CallLogView m_view;
    CallNotifier *m_notifier;
};

} // namespace orvane
