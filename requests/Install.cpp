/*
 * Registers openRequestEditor as the program's editor opener. That function builds a frmPedido
 * owned by the host window, presets its customer and request number, and loads it before showing
 * it. offerNewRequestDrafts loops over the unsaved new-request drafts, taking them one at a time
 * and asking the user about each.
 */
#include "requests/Install.h"

#include "foundation/db/Connection.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/MainHost.h"
#include "requests/RequestDraft.h"
#include "requests/RequestEditor.h"
#include "requests/frmPedido.h"

namespace orvane {

frmPedido *openRequestEditor(MainHost &host, const EditorRequest &request)
{
    auto *editor = new frmPedido(host.hostWindow());
    editor->Main = &host;
    if (request.clienteMainId != 0)
        editor->Cliente_Main_ID = request.clienteMainId;
    editor->Assist_ID = request.assistId;
    // A failed load returns null before the window is shown.
    if (!editor->Load())
        return nullptr;
    editor->show();
    if (request.closeCheck) {
        // Ticked through the editor: the window shows whatever the check leaves in the form.
        RequestEditor &controller = editor->editor();
        // The box is ticked first so that closeCheck runs as the click would; a refusal there
        // unticks it again.
        controller.form().closed = true;
        controller.closeCheck();
        // The work goes on in the technical notes, whatever the message gave the focus back to.
        editor->focusNotes();
    }
    return editor;
}

void offerNewRequestDrafts(MainHost &host)
{
    const QString key = RequestDraft::keyOf(host.cnLic().connectionString());
    for (;;) {
        // A fresh draft object is made on each pass. An accepted draft moves into its editor with
        // its lock still held, so the next adoptOrphan skips it. The loop ends once adoptOrphan
        // finds nothing.
        auto draft = std::make_unique<RequestDraft>(key);
        const auto found = draft->adoptOrphan(0);
        if (!found)
            return;
        const QString question =
            QStringLiteral(
                "Existe um pedido de assistência novo que não chegou a ser gravado (rascunho escrito "
                "em %1).\n\nDeseja recuperá-lo?")
                .arg(found->written.toString(QStringLiteral("dd-MM-yyyy HH:mm")));
        if (!ui().question(question, MsgIcon::Question, QStringLiteral("Pedido de Assistência"), true)) {
            // Deleting the refused file keeps the next pass from finding it again.
            draft->remove();
            continue;
        }
        auto *editor = new frmPedido(host.hostWindow());
        editor->Main = &host;
        editor->adoptDraft(std::move(draft), found->content);
        if (editor->Load())
            editor->show();
    }
}

void installRequests()
{
    setEditorOpener([](MainHost &host, const EditorRequest &request) { openRequestEditor(host, request); });
}

} // namespace orvane
