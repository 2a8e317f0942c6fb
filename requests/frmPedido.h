#pragma once

#include "foundation/ui/EditorHost.h"
#include "requests/RequestEditor.h"
#include "requests/RequestFormBinding.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QSize>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace orvane {

class Connection;
class MainHost;
class RequestDraft;

// The request editor's window: it builds the controls, keeps them in step with the form of
// its RequestEditor, passes the controls' events on and shows what the editor asks. Several
// may be open at once, each modeless and owned by the main window.
class frmPedido : public QDialog, public EditorHost, private RequestEditor::Questions {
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

    // The close check; public so that the main window's "Terminar" can run it.
    void FXClosed_Click();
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

    // Controls, named as the record's columns.
    QLabel *FXAssist_ID = nullptr;
    QLabel *FXDate_Created = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QComboBox *FXTipo = nullptr;
    QComboBox *FXPrioridade_ID = nullptr;
    QComboBox *FXTipo_ID = nullptr;
    QDateTimeEdit *FXDate_Agendado = nullptr;
    QDateTimeEdit *FXDate_Reported = nullptr;
    QDateTimeEdit *FXDate_For_Close = nullptr;
    QComboBox *FXCliente_Main_ID = nullptr;
    QLabel *FXContacto = nullptr;
    QCheckBox *FXTerceiros = nullptr;
    QComboBox *FXUtilizador_ID = nullptr;
    QToolBar *Toolbar5 = nullptr;
    QPlainTextEdit *FXDescrit = nullptr;
    QPushButton *Command10 = nullptr;
    QComboBox *FXTecnico = nullptr;
    QPlainTextEdit *FXDescrit_Closed = nullptr;
    QPushButton *Command11 = nullptr;
    QDateTimeEdit *FXDate_Closed = nullptr;
    QCheckBox *FXClosed = nullptr;
    QLineEdit *FXDuracao = nullptr;
    QCheckBox *FXActivo = nullptr;
    QCheckBox *FXGarantia = nullptr;
    QPushButton *Command9[3] = {};
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command4 = nullptr;
    // Hidden buttons the toolbar reaches.
    QPushButton *Command3 = nullptr;
    QPushButton *Command14 = nullptr;
    QPushButton *Command12 = nullptr;
    QPushButton *Command13 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command7 = nullptr;

    QAction *toolbarAction(const QString &key) const { return m_toolbar.value(key); }
    // Enables the keys and report buttons whose actions are registered now.
    void refreshActions();
    // The combo boxes PaintClosed made read-only.
    static bool isLocked(const QWidget *control) { return RequestFormBinding::isLocked(control); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // RequestEditor::Questions
    std::optional<int> chooseKind() override;
    RequestEditor::ConflictChoice resolveConflict(int assistId,
                                                  const RequestStore::SaveResult &conflict) override;
    bool justifyLimit(int clienteId, int assistId) override;
    RequestEditor::LeaveChoice confirmLeave() override;
    void focusControl(const QString &name) override;
    void startReport(int index) override;
    void keepText(const QString &text) override;

    void buildUi();
    void buildToolbar();
    void bindForm();
    void clearList(const QString &control);
    Connection &cn();
    void discard();
    void openList(int opType);
    void toolbarClick(const QString &key);
    // The window's size is the user's, the same for every request.
    QString sizeUser() const;
    void restoreSize();
    void runAction(const QString &key);
    bool requireCustomer();

    RequestEditor *m_editor = nullptr;
    RequestFormBinding *m_binding = nullptr;
    QHash<QString, QAction *> m_toolbar;
    bool m_singleUserLetters = false;
    bool m_discarded = false;
    QSize m_openedSize;
};

} // namespace orvane
