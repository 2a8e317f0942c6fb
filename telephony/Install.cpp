#include "telephony/Install.h"

#include "foundation/ui/ClickableLabel.h"
#include "foundation/ui/MainHost.h"
#include "telephony/CallLog.h"
#include "telephony/CallServerLink.h"

#include <QCheckBox>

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
    view.mainServerUp = [&main] { return main.mainServerUp(); };
    view.licServerUp = [&main] { return main.licServerUp(); };
    view.telephoneOn = [&main] { return main.FXTel()->isChecked(); };
    auto *log = new CallLog(main, std::move(view), main.hostWindow());
    log->setObjectName(QStringLiteral("callLog"));

    auto *link = new CallServerLink({main.Label_ISDN(), main.Label_ISDN_Status()}, main.hostWindow());
    link->setObjectName(QStringLiteral("callServerLink"));
    link->setNotificationHandler([log] { log->showNewCall(); });

    main.fillCallsHook = [log] { log->Fill_Calls(); };
    main.callsMenuHook = [log](bool itemClicked, const QPoint &at) { log->showMenu(itemClicked, at); };
    main.reStartHook = [link] { link->ReStart(); };
    main.disconnectHook = [link] { link->mnDesligar_Click(); };
    main.timer1Hook = [link] { link->Timer1_Timer(); };
}

} // namespace orvane
