#pragma once

#include "foundation/ui/EditorHost.h"
#include "foundation/ui/InputLock.h"
#include "requests/RequestEditor.h"
#include "requests/RequestEditorForm.h"
#include "requests/RequestFormBinding.h"

#include <QDialog>
#include <QJsonObject>
#include <memory>

class QComboBox;

namespace orvane {

class Connection;
class KeptWindowSize;
class MainHost;
class RequestDraft;
class RequestEditorDialogs;
class RequestEditorLists;

// The request editor's window: it keeps its controls (RequestEditorForm) in step with the
// form of its RequestEditor, passes the controls' events on and shows what the editor asks. Several
// may be open at once, each modeless and owned by the main window.
class frmPedido : public QDialog, public RequestEditorForm, public EditorHost {
    Q_OBJECT

public:
    explicit frmPedido(QWidget *owner = nullptr);
    ~frmPedido() override;

    // Set by the opener before Load; kept equal to the editor's afterwards.
    int Assist_ID = 0;
    int Cliente_Main_ID = 0;
    MainHost *Main = nullptr;

    // Window load: Fill and the priority list's drop-down. False when the chooser of a
    // new request was cancelled; the editor has then discarded itself.
    bool Load();
    // Before Load: the editor opens the draft of a new request left by an editor that
    // ended without saving, instead of asking for the kind of request.
    void adoptDraft(std::unique_ptr<RequestDraft> draft, const QJsonObject &content);

    RequestEditor &editor() { return *m_editor; }

    // The events of the lists and the closing date, as the focus runs them.
    void FXCliente_Main_ID_Click();
    void FXCliente_Main_ID_GotFocus();
    void FXUtilizador_ID_GotFocus();
    void FXTipo_ID_GotFocus();
    void FXTecnico_GotFocus();
    bool FXDate_Closed_Validate(); // false when the date was refused

    void reject() override; // Escape: as "&Cancelar"

    // Brings the editor to the front with the focus in "Notas Técnicas".
    void focusNotes();

    // EditorHost
    MainHost *mainHost() override { return Main; }
    QWidget *editorWindow() override { return this; }
    int assistId() const override { return Assist_ID; }
    int clienteMainId() const override { return Cliente_Main_ID; }
    QComboBox *clienteBox() override { return FXCliente_Main_ID; }
    QComboBox *utilizadorBox() override { return FXUtilizador_ID; }
    bool singleUserLetters() const override { return m_singleUserLetters; }
    void launchTerminal() override;

    // The combo boxes PaintClosed made read-only.
    static bool isLocked(const QWidget *control) { return isInputLocked(control); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FXClosed_Click();
    void wireControls();
    void bindForm();
    void clearList(const QString &control);
    Connection &cn();
    void discard();
    void openList(int opType);
    void toolbarClick(const QString &key);
    void runAction(const QString &key);

    std::unique_ptr<RequestEditorDialogs> m_dialogs;
    std::unique_ptr<RequestEditorLists> m_lists;
    RequestEditor *m_editor = nullptr;
    RequestFormBinding *m_binding = nullptr;
    KeptWindowSize *m_size = nullptr;
    bool m_singleUserLetters = false;
    bool m_discarded = false;
};

} // namespace orvane
