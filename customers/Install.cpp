/*
 * Registers the editor's Novo and Abrir actions. Both open a user record window for the editor's
 * customer: Novo with user key 0, and Abrir with the user selected in the editor's user list. Each
 * runs under the error convention named after the toolbar handler.
 */
#include "customers/Install.h"

#include "customers/frmUtilizador.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QComboBox>
#include <QWidget>

namespace orvane {

namespace {

void openUserRecord(EditorHost &editor, bool existing)
{
    guarded(Procedure{QStringLiteral("frmPedido"), QStringLiteral("Toolbar5_ButtonClick")}, [&] {
        // A customer key of 0 means no customer is chosen yet, so no window opens.
        if (editor.clienteMainId() == 0) {
            ui().message(QStringLiteral("Tem de indicar o cliente primeiro."), MsgIcon::Information,
                         QString::fromLatin1(kAppLabel));
            return;
        }
        QComboBox *users = editor.utilizadorBox();
        QWidget *owner = editor.editorWindow();
        int userId = 0;
        if (existing) {
            // Nothing is selected. Focus moves to the list only when the editor window is visible,
            // since focusing a hidden widget has no effect.
            if (users->currentIndex() < 0) {
                ui().message(QStringLiteral("Tem de indicar primeiro o utilizador."), MsgIcon::Information,
                             owner ? owner->windowTitle() : QString());
                if (owner && owner->isVisible())
                    users->setFocus(Qt::OtherFocusReason);
                return;
            }
            // The user key is read from the selected entry's item data, not from its text.
            userId = users->currentData().toInt();
        }
        MainHost *main = editor.mainHost();
        // Without a main host there is no cnLic to give the window, so the action fails with error
        // 91.
        if (!main)
            throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));

        auto *window = new frmUtilizador(main->cnLic(), owner);
        // The window deletes itself when it closes; nothing else keeps or frees it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->Main = &editor;
        window->Cliente_Main_ID = editor.clienteMainId();
        window->Utilizador_ID = userId;
        window->Load();
        window->show();
    });
}

} // namespace

void installCustomers()
{
    setEditorAction(QStringLiteral("Novo"), [](EditorHost &editor) { openUserRecord(editor, false); });
    setEditorAction(QStringLiteral("Abrir"), [](EditorHost &editor) { openUserRecord(editor, true); });
}

} // namespace orvane
