/*
 * Carries out the editor's terminal launch. It reads the customer's credentials and which programs
 * this computer can start, lets the technician choose the program and account in the dialog, reads
 * the credentials for that choice, plans the launch and starts it. Everything after the user check
 * runs inside guarded under frmPedido/Command6_Click.
 */
#include "remote/TerminalAction.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"
#include "remote/TerminalPlan.h"
#include "remote/TerminalStart.h"
#include "remote/TerminalTools.h"
#include "remote/frmPedidoTerminal.h"

#include <QComboBox>
#include <QRadioButton>

namespace orvane {

void Command6_Click(EditorHost &editor)
{
    QComboBox *users = editor.utilizadorBox();
    QWidget *window = editor.editorWindow();
    // A user must be selected in the editor before anything is read. Otherwise only a message is
    // shown, titled after the editor window if there is one.
    if (!users || users->currentIndex() < 0) {
        ui().message(QStringLiteral("Tem de indicar um utilizador primeiro."), MsgIcon::Information,
                     window ? window->windowTitle() : QString());
        return;
    }
    guarded(Procedure{QStringLiteral("frmPedido"), QStringLiteral("Command6_Click")}, [&] {
        MainHost *host = editor.mainHost();
        // Without a main host there is no connection, so the work stops here with error number 91.
        if (!host)
            throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
        Connection &cn = host->cnLic();
        BusyCursor busy;
        const CustomerCredentials customer = CustomerCredentials::read(cn, editor.clienteMainId());

        const RemoteSettings settings = RemoteSettings::load();
        const TerminalTools tools = TerminalTools::find(settings, applicationFolder());

        frmPedidoTerminal dialog(window);
        // Remote Desktop first only where it can work and the other program cannot.
        if (tools.remoteDesktop && !tools.remoteControl)
            dialog.chooseRemoteDesktop();
        dialog.Cliente_Main_ID = editor.clienteMainId();
        dialog.setConnection(&cn);
        // The dialog's list starts on the editor's current user and carries its item data, so an
        // unchanged choice gives a chosenId equal to the editor's user id.
        dialog.FXUtilizador_ID->addItem(users->currentText(), users->currentData());
        dialog.FXUtilizador_ID->setCurrentIndex(0);
        // The technician chooses with the normal pointer; the hourglass returns for the work after.
        busy.release();
        runTerminalDialog(dialog);
        // A cancelled dialog ends the action with nothing read or started.
        if (dialog.Cancelar)
            return;
        BusyCursor working;

        TerminalChoice choice;
        choice.tool = dialog.Option5->isChecked() ? TerminalTool::Rdp : TerminalTool::DameWare;
        choice.supportAccount = dialog.FXUtilizador_ID_DameWare->currentIndex() == 1;
        // If the list has no selection, the editor's user is used instead. Id 0 is the
        // "[Administrator Account]" entry, which turns on the administrator path.
        const int chosenId = dialog.FXUtilizador_ID->currentIndex() >= 0
                                 ? dialog.FXUtilizador_ID->currentData().toInt()
                                 : users->currentData().toInt();
        choice.administrator = chosenId == 0;
        // The workstation always comes from the editor's user; chosenId only selects whose
        // username and password are used.
        const WorkstationCredentials station =
            WorkstationCredentials::read(cn, chosenId, users->currentData().toInt());
        const TerminalLaunch launch = planTerminal(choice, customer, station, settings, applicationFolder());

        startTerminal(choice, launch);
    });
}

} // namespace orvane
