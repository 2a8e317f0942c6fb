#pragma once

#include "requests/RequestStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QTimer;

namespace orvane {

class Connection;
class RequestDraft;

// One entry of a list: its id (item data) and its text. No id: nothing is selected.
struct ListChoice {
    QVariant id;
    QString text;

    bool chosen() const { return id.isValid(); }
};

// What the editor's controls hold, one field per control (the control is named in the
// comment). The view keeps it in step with its controls both ways.
struct EditorForm {
    int kind = 0;                          // FXTipo
    ListChoice cliente;                    // FXCliente_Main_ID
    ListChoice utilizador;                 // FXUtilizador_ID
    ListChoice tipo;                       // FXTipo_ID
    ListChoice prioridade;                 // FXPrioridade_ID
    QDateTime dateReported;                // FXDate_Reported; pickers hold 01-01-1900 for no date
    QDateTime dateAgendado;                // FXDate_Agendado
    QDateTime dateForClose;                // FXDate_For_Close
    QDateTime dateClosed;                  // FXDate_Closed
    QString descrit;                       // FXDescrit, lines as the box shows them
    QString descritClosed;                 // FXDescrit_Closed
    QString tecnico;                       // FXTecnico
    QString duracao = QStringLiteral("0"); // FXDuracao
    bool closed = false;                   // FXClosed
    bool terceiros = false;                // FXTerceiros
    bool garantia = false;                 // FXGarantia
    bool activo = false;                   // FXActivo

    // Shown only.
    bool activoEnabled = true;
    bool contactoShown = false; // FXContacto
    QString contacto;
    QString header = QStringLiteral("(...)");           // FXAssist_ID
    QString created = QStringLiteral("(date created)"); // FXDate_Created
    QString banner;                                     // Label2
    bool picturesShown = true;                          // Image1, Image2
    bool canDelete = true;                              // Command4
    bool locked = false;                                // a closed request of an earlier contract period

    static QDateTime noDate();
    // The values a save writes.
    RequestForm requestForm() const;
};

// The request editor without its window: the request as loaded and the changes made to it,
// the draft of unsaved changes, the change of customer, the close check, the save with its
// questions, the delete and leaving. Questions beyond plain messages go to the window that
// shows the editor, through Questions.
class RequestEditor : public QObject {
    Q_OBJECT

public:
    static constexpr int kDraftIntervalMs = 3000;
    static const QString kTitle;

    enum class ConflictChoice { BackToEditing, Reload, Overwrite };
    enum class LeaveChoice { Save, Discard, Stay };

    class Questions {
    public:
        virtual ~Questions();
        // The kind of a new request (-1: none chosen); nothing when the chooser was cancelled.
        virtual std::optional<int> chooseKind() = 0;
        virtual ConflictChoice resolveConflict(int assistId, const RequestStore::SaveResult &conflict) = 0;
        // The hour-limit justification; false when it was cancelled.
        virtual bool justifyLimit(int clienteId, int assistId) = 0;
        // Unsaved changes when leaving.
        virtual LeaveChoice confirmLeave() = 0;
        // Puts the focus on a control, when the editor is on screen.
        virtual void focusControl(const QString &name) = 0;
        // The e-mail report `index` (0 opening, 2 closing).
        virtual void startReport(int index) = 0;
        // Text the technician wrote that a reload replaced, kept to paste back.
        virtual void keepText(const QString &text) = 0;
    };

    explicit RequestEditor(Questions &questions, QObject *parent = nullptr);
    ~RequestEditor() override;

    // The request database and the technician; a call without them fails as a procedure.
    void setConnection(Connection *cn, const QString &userName);
    // Before load: open this draft of a new request instead of asking for the kind.
    void adoptDraft(std::unique_ptr<RequestDraft> draft, const QJsonObject &content);

    // Loads request `assistId`, or prepares a new one (0) for the customer given, if any.
    // False when the chooser of a new request was cancelled.
    bool load(int assistId, int clienteMainId);

    EditorForm &form() { return m_form; }
    const EditorForm &form() const { return m_form; }
    int assistId() const { return m_assistId; }
    int clienteMainId() const { return m_clienteMainId; }
    bool isFinished() const { return m_finished; }

    // The events of the editor's controls.
    void changeCustomer(); // a customer was chosen
    void fillContacto(int clienteId);
    void paintClosed();
    void closeCheck();          // "Relatório Fechado" changed
    bool validateDateClosed();  // false when the closing date was refused
    void toggleCounter();       // "Contador Activado" changed
    void setAgendadoTomorrow(); // double-click on "Agendamento"
    void setClosedToday();      // double-click on "Data Conclusão"
    // The end-user windows of the toolbar need the customer chosen, and to open an end
    // user that user too. False after saying what is missing.
    bool readyForEndUser(bool opening);

    // "OK". True when the request was written.
    bool save();
    // "&Cancelar", Escape and the close box: asks first when there are unsaved changes.
    void leave();
    // "Apagar".
    void remove();

    // The form differs from the request as it was loaded or last saved.
    bool hasUnsavedChanges() const;
    // Writes the draft of unsaved changes (or removes it when there are none); runs every
    // few seconds once loaded.
    void writeDraft();

Q_SIGNALS:
    // The editor changed its form; the view shows it.
    void formChanged();
    // The entries of a list belong to something else now.
    void listCleared(const QString &control);
    void saved(int assistId);
    void removed();
    void countersChanged();
    // The editor is done: saved with nothing more to ask, deleted or left.
    void finished();

private:
    Connection &cn();
    void fill();
    bool saveSteps();
    void insertNew(const RequestForm &form);
    void reloadKeeping(const RequestForm &typed);
    void showTotal(const QVariant &total);
    void takeSnapshot();
    qint64 ownDurationChange() const;
    void finish();
    void changed();
    RequestDraft &draft();
    void discardDraft();
    void offerDraft();
    QJsonObject draftContent() const;
    void applyDraft(const QJsonObject &content);

    Questions &m_questions;
    Connection *m_cn = nullptr;
    QString m_user;
    int m_assistId = 0;
    int m_clienteMainId = 0;
    EditorForm m_form;
    bool m_finished = false;

    RequestRow m_loaded;      // the request as loaded or last saved
    RequestForm m_loadedForm; // the form then
    bool m_haveSnapshot = false;
    bool m_reloading = false;
    std::unique_ptr<RequestDraft> m_draft;
    std::optional<QJsonObject> m_pendingDraft; // a new request's draft to open
    QJsonObject m_lastDraft;                   // what the draft file holds
    QTimer *m_draftTimer = nullptr;
};

} // namespace orvane
