#include "requests/Install.h"

#include "foundation/ui/MainHost.h"
#include "requests/frmPedido.h"

#include <QCheckBox>

namespace orvane {

frmPedido *openRequestEditor(MainHost &host, const EditorRequest &request)
{
    auto *editor = new frmPedido(host.hostWindow());
    editor->Main = &host;
    if (request.clienteMainId != 0)
        editor->Cliente_Main_ID = request.clienteMainId;
    editor->Assist_ID = request.assistId;
    if (!editor->Load())
        return nullptr;
    editor->show();
    if (request.closeCheck) {
        editor->FXClosed->setChecked(true);
        editor->FXClosed_Click();
    }
    return editor;
}

void installRequests()
{
    setEditorOpener([](MainHost &host, const EditorRequest &request) { openRequestEditor(host, request); });
}

} // namespace orvane
