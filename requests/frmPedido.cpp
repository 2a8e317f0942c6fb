/*
 * Hosts the request editor form: the controls belong to the RequestEditorForm base, and a
 * RequestEditor does the work. RequestFormBinding copies values between the two: read() runs
 * before each editor call that needs the user's input, and show() runs on formChanged. The dialog
 * helpers and the list loaders reach the database through cn(), which needs Main. Closing always
 * goes through the editor's leave. The editor's finished signal calls discard, which hides the
 * dialog and schedules its deletion. The event filter loads combo lists on keyboard focus, checks
 * the closing date on exit, fills dates on double-click, and saves on Ctrl+Enter.
 */
#include "requests/frmPedido.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/ui/KeptWindowSize.h"
#include "foundation/ui/ListFill.h"
#include "foundation/ui/MainHost.h"
#include "requests/OptionCatalog.h"
#include "requests/RequestDraft.h"
#include "requests/RequestEditorDialogs.h"
#include "requests/RequestEditorLists.h"
#include "requests/frmConsumo.h"
#include "requests/frmLista.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace orvane {

namespace {

const ProcedureNames proc(QStringLiteral("frmPedido"));

// Callers pass only FocusIn or FocusOut events, which are QFocusEvents, so the cast holds.
bool isKeyboardFocusChange(QEvent *event)
{
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // Switching windows or opening a drop-down is not entering or leaving the field.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

} // namespace

frmPedido::frmPedido(QWidget *owner) : QDialog(owner), RequestEditorForm(this)
{
    // Built before m_editor, which takes it by reference. The lambdas call cn() only when used, so
    // Main need not be set during construction.
    m_dialogs = std::make_unique<RequestEditorDialogs>(
        *this, [this]() -> Connection & { return cn(); },
        [this](int index) { runAction(QStringLiteral("Email%1").arg(index)); });
    m_lists = std::make_unique<RequestEditorLists>(*this, [this]() -> Connection & { return cn(); });
    m_editor = new RequestEditor(*m_dialogs, this);
    // The kept size is stored per user name, or under an empty name when there is no Main.
    m_size = new KeptWindowSize(this, QStringLiteral("Tamanho_frmPedido"),
                                [this] { return Main ? Main->userName() : QString(); });
    // m_editor must exist here, since wireControls connects buttons straight to it. The lambdas
    // that use m_binding run only after bindForm has created it.
    wireControls();
    bindForm();
}

// The hide that destroying a widget sends is no closing of the editor: the size is kept only
// while this window still exists as one.
frmPedido::~frmPedido()
{
    delete m_size;
}

void frmPedido::wireControls()
{
    // Each toolbar action calls toolbarClick with its map key.
    for (auto it = toolbarActions().cbegin(); it != toolbarActions().cend(); ++it)
        connect(it.value(), &QAction::triggered, this, [this, key = it.key()] { toolbarClick(key); });
    for (const auto &[button, key] : keyButtons())
        connect(button, &QPushButton::clicked, this, [this, key] { toolbarClick(key); });
    // The three buttons run Email0, Email1 and Email2.
    for (int i = 0; i < 3; ++i)
        connect(Command9[i], &QPushButton::clicked, this,
                [this, i] { runAction(QStringLiteral("Email%1").arg(i)); });

    // Copies the controls into the editor before saving, so the save sees the latest input. Both
    // OK and the Save shortcut use it.
    const auto save = [this] {
        m_binding->read();
        m_editor->save();
    };
    connect(Command1, &QPushButton::clicked, this, save);
    connect(Command2, &QPushButton::clicked, m_editor, &RequestEditor::leave);
    connect(Command4, &QPushButton::clicked, m_editor, &RequestEditor::remove);
    connect(Command10, &QPushButton::clicked, this, [this] { openList(1); });
    connect(Command11, &QPushButton::clicked, this, [this] { openList(2); });
    connect(FXClosed, &QCheckBox::clicked, this, &frmPedido::FXClosed_Click);
    connect(FXActivo, &QCheckBox::clicked, this, [this] {
        m_binding->read();
        m_editor->toggleCounter();
    });
    connect(FXCliente_Main_ID, &QComboBox::activated, this, &frmPedido::FXCliente_Main_ID_Click);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, save);

    // These widgets get their focus and key handling through eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(FXCliente_Main_ID), static_cast<QWidget *>(FXUtilizador_ID),
                       static_cast<QWidget *>(FXTipo_ID), static_cast<QWidget *>(FXTecnico),
                       static_cast<QWidget *>(FXDate_Closed), static_cast<QWidget *>(FXDescrit),
                       static_cast<QWidget *>(FXDescrit_Closed)})
        w->installEventFilter(this);
    for (QDateTimeEdit *picker : {FXDate_Agendado, FXDate_Closed}) {
        picker->installEventFilter(this);
        // A double-click on the picker's inner line edit reaches eventFilter with the line edit as
        // watched object; eventFilter then uses its parent.
        if (auto *edit = picker->findChild<QLineEdit *>())
            edit->installEventFilter(this);
    }
}

Connection &frmPedido::cn()
{
    // Raised when Main is not set.
    if (!Main)
        throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
    return Main->cnLic();
}

void frmPedido::bindForm()
{
    m_binding = new RequestFormBinding(*m_editor, *this, this);
    // After the controls show the editor's values, the ids are copied back so that later toolbar
    // actions use the current request and customer.
    connect(m_editor, &RequestEditor::formChanged, this, [this] {
        m_binding->show();
        Assist_ID = m_editor->assistId();
        Cliente_Main_ID = m_editor->clienteMainId();
    });
    connect(m_editor, &RequestEditor::listCleared, this, &frmPedido::clearList);
    connect(m_editor, &RequestEditor::finished, this, &frmPedido::discard);
    connect(m_editor, &RequestEditor::saved, this, [this](int id) {
        if (Main)
            Main->Fill_Assist(id);
    });
    connect(m_editor, &RequestEditor::removed, this, [this] {
        if (Main) {
            Main->Fill_Working();
            Main->Fill_Assist(0);
        }
    });
    connect(m_editor, &RequestEditor::countersChanged, this, [this] {
        if (Main)
            Main->Fill_Working();
    });
}

void frmPedido::clearList(const QString &control)
{
    // Finds the combo by object name; if none matches, nothing happens.
    if (auto *combo = findChild<QComboBox *>(control))
        combo->clear();
}

bool frmPedido::Load()
{
    refreshActions();
    fillFixedLists();
    m_binding->read();

    m_editor->setConnection(Main ? &Main->cnLic() : nullptr, Main ? Main->userName() : QString());
    // When the load fails the size is not restored, and false tells the caller the editor could
    // not load.
    if (!m_editor->load(Assist_ID, Cliente_Main_ID))
        return false;
    m_size->restore();
    SetComboDropDown(FXPrioridade_ID, 25, 2.0);
    return true;
}

void frmPedido::adoptDraft(std::unique_ptr<RequestDraft> draft, const QJsonObject &content)
{
    m_editor->adoptDraft(std::move(draft), content);
}

void frmPedido::FXCliente_Main_ID_Click()
{
    // Acts only while the editor is on screen.
    if (!isVisible())
        return;
    m_binding->read();
    m_editor->changeCustomer();
}

void frmPedido::FXCliente_Main_ID_GotFocus()
{
    m_lists->customers();
}

void frmPedido::FXUtilizador_ID_GotFocus()
{
    m_lists->users();
}

void frmPedido::FXTipo_ID_GotFocus()
{
    m_lists->types();
}

void frmPedido::FXTecnico_GotFocus()
{
    m_lists->technicians();
}

bool frmPedido::FXDate_Closed_Validate()
{
    m_binding->read();
    return m_editor->validateDateClosed();
}

void frmPedido::FXClosed_Click()
{
    if (!isVisible())
        return;
    m_binding->read();
    m_editor->closeCheck();
}

void frmPedido::reject()
{
    // Escape goes through leave; the dialog closes only if the editor then finishes and calls
    // discard.
    m_editor->leave();
}

void frmPedido::openList(int opType)
{
    guarded(proc(opType == 1 ? "Command10_Click" : "Command11_Click", true), [&] {
        // A new list window is made each time; it deletes itself on close.
        auto *list = new frmLista(this);
        list->setTarget(&cn(), opType == 1 ? FXDescrit : FXDescrit_Closed,
                        opType == 1 ? Command10 : Command11);
        list->OpType = opType;
        connect(list, &frmLista::chosen, this, [this, opType](const QString &chosen) {
            QPlainTextEdit *target = opType == 1 ? FXDescrit : FXDescrit_Closed;
            // The chosen text is added to what the field already holds, through
            // OptionCatalog::append with the current time.
            target->setPlainText(OptionCatalog(opType).append(target->toPlainText(), chosen, clock().now()));
        });
        list->Load();
        list->show();
    });
}

void frmPedido::toolbarClick(const QString &key)
{
    guarded(proc("Toolbar5_ButtonClick"), [&] {
        if (key == QLatin1String("Consumo")) {
            auto *window = new frmConsumo(cn(), this);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->Cliente_Main_ID = Cliente_Main_ID;
            window->Load();
            window->show();
        } else if (key == QLatin1String("Limite")) {
            RequestEditorDialogs::runJustification(cn(), this, Cliente_Main_ID, Assist_ID);
        } else if (key == QLatin1String("Novo") || key == QLatin1String("Abrir")) {
            m_binding->read();
            // Novo or Abrir runs only when the editor reports it ready, with true passed for
            // Abrir.
            if (m_editor->readyForEndUser(key == QLatin1String("Abrir")))
                runAction(key);
        } else if (key == QLatin1String("Carta")) {
            // Sets m_singleUserLetters for the duration of runAction and clears it in the
            // destructor, even when runAction throws.
            struct Flag {
                bool &on;
                explicit Flag(bool &f) : on(f) { on = true; }
                ~Flag() { on = false; }
            } single(m_singleUserLetters);
            // Runs the "Carta" action if one is registered, otherwise "Cartas".
            runAction(editorAction(key) ? key : QStringLiteral("Cartas"));
        } else {
            runAction(key);
        }
    });
}

void frmPedido::launchTerminal()
{
    runAction(QStringLiteral("Terminal"));
}

void frmPedido::runAction(const QString &key)
{
    // Keys with no registered action do nothing.
    if (const EditorAction *action = editorAction(key))
        (*action)(*this);
}

void frmPedido::discard()
{
    // Lets the close that deleteLater brings through closeEvent be accepted.
    m_discarded = true;
    hide();
    deleteLater();
}

void frmPedido::closeEvent(QCloseEvent *event)
{
    // The close box, as "&Cancelar": the editor goes by discard(), or stays when asked to.
    if (m_discarded) {
        event->accept();
        return;
    }
    // The window stays open unless the editor finishes, which comes back through discard.
    event->ignore();
    m_editor->leave();
}

void frmPedido::focusNotes()
{
    const auto focus = [this] {
        if (!isVisible())
            return;
        raise();
        activateWindow();
        FXDescrit_Closed->setFocus(Qt::OtherFocusReason);
    };
    focus();
    // Again once the message that came before has given the focus back to its own window.
    QTimer::singleShot(0, this, focus);
}

bool frmPedido::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && isKeyboardFocusChange(event)) {
        if (watched == FXCliente_Main_ID)
            FXCliente_Main_ID_GotFocus();
        else if (watched == FXUtilizador_ID)
            FXUtilizador_ID_GotFocus();
        else if (watched == FXTipo_ID)
            FXTipo_ID_GotFocus();
        else if (watched == FXTecnico)
            FXTecnico_GotFocus();
    } else if (event->type() == QEvent::FocusOut && watched == FXDate_Closed &&
               isKeyboardFocusChange(event)) {
        // Focus is put back only after the current focus change has completed, so leaving with an
        // invalid closing date returns the cursor to the picker.
        if (!FXDate_Closed_Validate())
            QTimer::singleShot(0, FXDate_Closed, [picker = FXDate_Closed] { picker->setFocus(); });
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // The watched object may be the picker or its inner line edit.
        QObject *picker = watched->inherits("QDateTimeEdit") ? watched : watched->parent();
        if (picker == FXDate_Agendado)
            m_editor->setAgendadoTomorrow();
        else if (picker == FXDate_Closed)
            m_editor->setClosedToday();
    } else if (event->type() == QEvent::KeyPress && (watched == FXDescrit || watched == FXDescrit_Closed)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            // Ctrl+Enter in either notes field saves. Returning true swallows the key, so no line
            // break is inserted.
            m_binding->read();
            m_editor->save();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvane
