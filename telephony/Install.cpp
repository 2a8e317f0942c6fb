/*
 * Wires telephony into the main window: it builds a call log from the window's list, date and
 * call-menu controls, creates the call-server link, and binds the link's state to the two header
 * controls. Area signals from the main window then drive the log's fill and menu, and the link's
 * restart, disconnect and timer handlers. A notification from the link makes the log show the new
 * call.
 */
#include "telephony/Install.h"

#include "foundation/ui/ClickableLabel.h"
#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/MainHost.h"
#include "telephony/CallLog.h"
#include "telephony/CallServerLink.h"
#include "telephony/CallServerLinkView.h"

namespace orvane {

void installTelephony(MainAreas &main)
{
    CallLogView view;
    view.ListView1 = main.ListView1();
    view.FXData_Inicio = main.FXData_Inicio();
    view.FXData_Fim = main.FXData_Fim();
    view.mnCalls = main.mnCalls();
    view.mnCallsRegistarPedido = main.mnCallsRegistarPedido();
    view.mnCallsRefrescar = main.mnCallsRefrescar();
    // The view is moved into the log, so it must not be used after this line; the host window is
    // passed as the last argument to both objects, and neither is deleted here.
    auto *log = new CallLog(main, main, std::move(view), main.hostWindow());
    log->setObjectName(QStringLiteral("callLog"));

    auto *link = new CallServerLink(main.hostWindow());
    showLinkOn(*link, {main.Label_ISDN(), main.Label_ISDN_Status()});
    link->setObjectName(QStringLiteral("callServerLink"));
    link->setNotificationHandler([log] { log->showNewCall(); });

    MainAreaSignals &areas = main.areaSignals();
    // The log and the link are the receivers, so Qt drops each connection when its receiver is
    // destroyed.
    QObject::connect(&areas, &MainAreaSignals::fillCalls, log, &CallLog::Fill_Calls);
    QObject::connect(&areas, &MainAreaSignals::callsMenu, log, &CallLog::showMenu);
    QObject::connect(&areas, &MainAreaSignals::reStart, link, &CallServerLink::ReStart);
    QObject::connect(&areas, &MainAreaSignals::unloading, link, &CallServerLink::mnDesligar_Click);
    QObject::connect(&areas, &MainAreaSignals::timer1, link, &CallServerLink::Timer1_Timer);
}

} // namespace orvane
