/*
 * Registers three named editor actions, each a lambda that passes the editor on to its click
 * handler: Msg to Command8_Click, Status to Command7_Click, Terminal to Command6_Click.
 */
#include "remote/Install.h"

#include "foundation/ui/EditorHost.h"
#include "remote/TerminalAction.h"
#include "remote/frmMsg.h"
#include "remote/frmPedidoStatus.h"

namespace orvane {

void installRemote()
{
    setEditorAction(QStringLiteral("Msg"), [](EditorHost &editor) { Command8_Click(editor); });
    setEditorAction(QStringLiteral("Status"), [](EditorHost &editor) { Command7_Click(editor); });
    setEditorAction(QStringLiteral("Terminal"), [](EditorHost &editor) { Command6_Click(editor); });
}

} // namespace orvane
