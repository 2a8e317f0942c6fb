#pragma once

#include "foundation/ui/EditorHost.h"
#include "requests/RequestStore.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>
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
class QTimer;
class QToolBar;

namespace orvane {

class Connection;
class MainHost;
class RequestDraft;

// The request editor: loads one request (or prepares a new one), saves, closes and
// deletes it. Several may be open at once, each modeless and owned by the main window.
//
// It remembers the request as it loaded it: a save writes only what the technician
// changed (the duration as a change on top of the current total), and stops to ask when
// someone else changed the same field meanwhile. Unsaved changes are asked about before the
// editor closes, and kept every few seconds in a draft of the user's own until saved or
// discarded, so that a crash loses nothing.
class frmPedido : public QDialog, public EditorHost {
    Q_OBJECT

public:
    explicit frmPedido(QWidget *owner = nullptr);
    ~frmPedido() override;

    // How often unsaved changes are written to the draft.
    static constexpr int kDraftIntervalMs = 3000;

    // Set by the opener before Load.
    int Assist_ID = 0;
    int Cliente_Main_ID = 0;
    MainHost *Main = nullptr;

    // Window load: Fill and the priority list's drop-down. False when the chooser of a
    // new request was cancelled; the editor has then discarded itself.
    bool Load();
    // Before Load: the editor opens the draft of a new request left by an editor that
    // ended without saving, instead of asking for the kind of request.
    void adoptDraft(std::unique_ptr<RequestDraft> draft, const QJsonObject &content);

    void Fill();
    void FillContacto(int clienteId);
    void PaintClosed();
    void PaintDuracao();
    void FXClosed_Click();

    // Event handlers, public so that tests can run them as the events would.
    void Command1_Click(); // "OK"
    void Command2_Click(); // "&Cancelar"
    void Command4_Click(); // "Apagar"
    void FXActivo_Click();
    void FXCliente_Main_ID_Click();
    void FXCliente_Main_ID_GotFocus();
    void FXUtilizador_ID_GotFocus();
    void FXTipo_ID_GotFocus();
    void FXTecnico_GotFocus();
    bool FXDate_Closed_Validate(); // false when the date was refused
    void FXDate_Agendado_DblClick();
    void FXDate_Closed_DblClick();
    void Command10_Click();
    void Command11_Click();
    void Toolbar5_ButtonClick(const QString &key);
    void Command9_Click(int index);

    void reject() override; // Escape: as "&Cancelar"

    // The window differs from the request as it was loaded or last saved.
    bool hasUnsavedChanges() const;
    // Writes the draft of unsaved changes (or removes it when there are none); runs every
    // few seconds.
    void writeDraft();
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
    static bool isLocked(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void buildToolbar();
    Connection &cn();
    RequestForm readForm() const;
    // True when the request was written.
    bool save();
    void insertNew(const RequestForm &form); // throws when the insert fails
    // "&Cancelar", Escape and the close box: asks first when there are unsaved changes.
    void leave();
    void discard();
    void takeSnapshot();
    void reloadKeeping(const RequestForm &typed);
    void showTotal(const QVariant &total);
    qint64 ownDurationChange() const;
    RequestDraft &draft();
    void discardDraft();
    void offerDraft();
    QJsonObject draftContent() const;
    void applyDraft(const QJsonObject &content);
    void focusIfVisible(QWidget *control);
    void lockControl(QWidget *control);
    void runAction(const QString &key);
    bool requireCustomer();

    QHash<QString, QAction *> m_toolbar;
    bool m_singleUserLetters = false;
    bool m_discarded = false;

    RequestRow m_loaded;      // the request as loaded or last saved
    RequestForm m_loadedForm; // the window then
    bool m_haveSnapshot = false;
    bool m_reloading = false;
    std::unique_ptr<RequestDraft> m_draft;
    std::optional<QJsonObject> m_pendingDraft; // a new request's draft to open
    QJsonObject m_lastDraft;                   // what the draft file holds
    QTimer *m_draftTimer = nullptr;
};

} // namespace orvane
