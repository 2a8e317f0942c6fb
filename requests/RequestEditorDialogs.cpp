/*
 * Implements the editor's questions by running each request window modally over the editor's
 * dialog through runModal, then turning the window's outcome into the editor's answer types. The
 * connection comes from the function given at construction, called afresh each time a
 * justification is asked. Reports go to the report callback. The focus moves only while the window
 * is on screen, and text that a reload replaced goes to the system clipboard.
 */
#include "requests/RequestEditorDialogs.h"

#include "requests/ModalRunner.h"
#include "requests/frmConflito.h"
#include "requests/frmLimite.h"
#include "requests/frmPedidoNovo.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace orvane {

RequestEditorDialogs::RequestEditorDialogs(QDialog &window, std::function<Connection &()> cn,
                                           std::function<void(int)> report)
    : m_window(window), m_cn(std::move(cn)), m_report(std::move(report))
{
}

std::optional<int> RequestEditorDialogs::chooseKind()
{
    frmPedidoNovo chooser(&m_window);
    runModal(chooser);
    // Cancelar is checked first, so a cancelled chooser gives nothing even when a kind is
    // selected; otherwise the combo's current index is the kind, and -1 when none is selected.
    if (chooser.Cancelar)
        return std::nullopt;
    return chooser.FXTipo->currentIndex();
}

RequestEditor::ConflictChoice RequestEditorDialogs::resolveConflict(int assistId,
                                                                    const RequestStore::SaveResult &conflict)
{
    frmConflito window(assistId, conflict, &m_window);
    runModal(window);
    // Any choice other than Reload or Overwrite falls through to BackToEditing.
    switch (window.choice) {
    case frmConflito::Choice::Reload:
        return RequestEditor::ConflictChoice::Reload;
    case frmConflito::Choice::Overwrite:
        return RequestEditor::ConflictChoice::Overwrite;
    case frmConflito::Choice::BackToEditing:
        break;
    }
    return RequestEditor::ConflictChoice::BackToEditing;
}

bool RequestEditorDialogs::runJustification(Connection &cn, QWidget *owner, int clienteId, int assistId)
{
    // Static so that the toolbar can run it without an editor; both ids are set before Load is
    // called.
    frmLimite limite(cn, owner);
    limite.Cliente_Main_ID = clienteId;
    limite.Assist_ID = assistId;
    limite.Load();
    runModal(limite);
    return !limite.Cancelar;
}

bool RequestEditorDialogs::justifyLimit(int clienteId, int assistId)
{
    return runJustification(m_cn(), &m_window, clienteId, assistId);
}

RequestEditor::LeaveChoice RequestEditorDialogs::confirmLeave()
{
    QMessageBox box(QMessageBox::Question, m_window.windowTitle(),
                    QStringLiteral("Este pedido tem alterações que não foram gravadas.\n\nDeseja gravá-las?"),
                    QMessageBox::NoButton, &m_window);
    QPushButton *yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape presses "&Cancelar", which, like any outcome other than "&Sim" or "&Não", ends as
    // Stay.
    box.setEscapeButton(cancel);
    runModal(box);
    if (box.clickedButton() == no)
        return RequestEditor::LeaveChoice::Discard;
    if (box.clickedButton() == yes)
        return RequestEditor::LeaveChoice::Save;
    return RequestEditor::LeaveChoice::Stay;
}

void RequestEditorDialogs::focusControl(const QString &name)
{
    // A control is looked up by its object name; a name with no matching child is ignored.
    if (!m_window.isVisible())
        return;
    if (auto *control = m_window.findChild<QWidget *>(name))
        control->setFocus(Qt::OtherFocusReason);
}

void RequestEditorDialogs::startReport(int index)
{
    m_report(index);
}

void RequestEditorDialogs::keepText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace orvane
