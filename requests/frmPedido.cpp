#include "requests/frmPedido.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/KeptWindowSize.h"
#include "foundation/ui/ListFill.h"
#include "foundation/ui/MainHost.h"
#include "requests/ModalRunner.h"
#include "requests/OptionCatalog.h"
#include "requests/RequestDraft.h"
#include "requests/frmConflito.h"
#include "requests/frmConsumo.h"
#include "requests/frmLimite.h"
#include "requests/frmLista.h"
#include "requests/frmPedidoNovo.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace orvane {

namespace {

const ProcedureNames proc(QStringLiteral("frmPedido"));

bool isKeyboardFocusChange(QEvent *event)
{
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // Switching windows or opening a drop-down is not entering or leaving the field.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

// ControlFill adds to a cleared list and Qt then selects the first entry; the lists
// start with no selection.
void refill(QComboBox *combo, const QString &sql, const QString &textColumn, const QString &idColumn,
            Connection &cn)
{
    ControlFill(combo, sql, textColumn, idColumn, cn, true);
    combo->setCurrentIndex(-1);
}

void reselect(QComboBox *combo, const QVariant &id)
{
    if (id.isValid() && !id.isNull())
        SetControlValue(combo, id, FieldNumber2);
}

} // namespace

frmPedido::frmPedido(QWidget *owner) : QDialog(owner), RequestEditorForm(this)
{
    m_editor = new RequestEditor(*this, this);
    m_size = new KeptWindowSize(this, QStringLiteral("Tamanho_frmPedido"),
                                [this] { return Main ? Main->userName() : QString(); });
    wireControls();
    bindForm();
}

frmPedido::~frmPedido() = default;

void frmPedido::wireControls()
{
    for (auto it = toolbarActions().cbegin(); it != toolbarActions().cend(); ++it)
        connect(it.value(), &QAction::triggered, this, [this, key = it.key()] { toolbarClick(key); });
    for (const auto &[button, key] : keyButtons())
        connect(button, &QPushButton::clicked, this, [this, key] { toolbarClick(key); });
    for (int i = 0; i < 3; ++i)
        connect(Command9[i], &QPushButton::clicked, this,
                [this, i] { runAction(QStringLiteral("Email%1").arg(i)); });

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

    for (QWidget *w : {static_cast<QWidget *>(FXCliente_Main_ID), static_cast<QWidget *>(FXUtilizador_ID),
                       static_cast<QWidget *>(FXTipo_ID), static_cast<QWidget *>(FXTecnico),
                       static_cast<QWidget *>(FXDate_Closed), static_cast<QWidget *>(FXDescrit),
                       static_cast<QWidget *>(FXDescrit_Closed)})
        w->installEventFilter(this);
    for (QDateTimeEdit *picker : {FXDate_Agendado, FXDate_Closed}) {
        picker->installEventFilter(this);
        if (auto *edit = picker->findChild<QLineEdit *>())
            edit->installEventFilter(this);
    }
}

Connection &frmPedido::cn()
{
    if (!Main)
        throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
    return Main->cnLic();
}

void frmPedido::bindForm()
{
    m_binding = new RequestFormBinding(*m_editor, {FXTipo,           FXCliente_Main_ID,
                                                   FXUtilizador_ID,  FXTipo_ID,
                                                   FXPrioridade_ID,  FXTecnico,
                                                   FXDate_Reported,  FXDate_Agendado,
                                                   FXDate_For_Close, FXDate_Closed,
                                                   FXDescrit,        FXDescrit_Closed,
                                                   FXDuracao,        FXClosed,
                                                   FXTerceiros,      FXGarantia,
                                                   FXActivo,         FXContacto,
                                                   FXAssist_ID,      FXDate_Created,
                                                   Label2,           Image1,
                                                   Image2,           Command4},
                                       this);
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
    if (auto *combo = findChild<QComboBox *>(control))
        combo->clear();
}

bool frmPedido::Load()
{
    refreshActions();
    fillFixedLists();
    m_binding->read();

    m_editor->setConnection(Main ? &Main->cnLic() : nullptr, Main ? Main->userName() : QString());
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

std::optional<int> frmPedido::chooseKind()
{
    frmPedidoNovo chooser(this);
    runModal(chooser);
    if (chooser.Cancelar)
        return std::nullopt;
    return chooser.FXTipo->currentIndex();
}

RequestEditor::ConflictChoice frmPedido::resolveConflict(int assistId,
                                                         const RequestStore::SaveResult &conflict)
{
    frmConflito window(assistId, conflict, this);
    runModal(window);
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

bool frmPedido::justifyLimit(int clienteId, int assistId)
{
    frmLimite limite(cn(), this);
    limite.Cliente_Main_ID = clienteId;
    limite.Assist_ID = assistId;
    limite.Load();
    runModal(limite);
    return !limite.Cancelar;
}

RequestEditor::LeaveChoice frmPedido::confirmLeave()
{
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Este pedido tem alterações que não foram gravadas.\n\nDeseja gravá-las?"),
                    QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    runModal(box);
    if (box.clickedButton() == no)
        return RequestEditor::LeaveChoice::Discard;
    if (box.clickedButton() == yes)
        return RequestEditor::LeaveChoice::Save;
    return RequestEditor::LeaveChoice::Stay;
}

void frmPedido::focusControl(const QString &name)
{
    if (!isVisible())
        return;
    if (auto *control = findChild<QWidget *>(name))
        control->setFocus(Qt::OtherFocusReason);
}

void frmPedido::startReport(int index)
{
    runAction(QStringLiteral("Email%1").arg(index));
}

void frmPedido::keepText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void frmPedido::FXCliente_Main_ID_Click()
{
    if (!isVisible())
        return;
    m_binding->read();
    m_editor->changeCustomer();
}

void frmPedido::FXCliente_Main_ID_GotFocus()
{
    guarded(proc("FXCliente_Main_ID_GotFocus", true), [&] {
        if (FXCliente_Main_ID->count() == 0) {
            refill(FXCliente_Main_ID, RequestStore::customersSql(), QStringLiteral("descrit"),
                   QStringLiteral("cliente_main_id"), cn());
        } else if (FXCliente_Main_ID->count() == 1) {
            const QVariant id = FXCliente_Main_ID->currentData();
            refill(FXCliente_Main_ID, RequestStore::customersSql(), QStringLiteral("descrit"),
                   QStringLiteral("cliente_main_id"), cn());
            reselect(FXCliente_Main_ID, id);
        }
    });
    SetComboDropDown(FXCliente_Main_ID, 25, 1.0);
}

void frmPedido::FXUtilizador_ID_GotFocus()
{
    guarded(proc("FXUtilizador_ID_GotFocus", true), [&] {
        if (FXCliente_Main_ID->currentIndex() < 0 || FXUtilizador_ID->count() > 1)
            return;
        const QVariant id = FXUtilizador_ID->currentData();
        refill(FXUtilizador_ID, RequestStore::usersSql(ControlSqlValue(FXCliente_Main_ID, FieldNumber2)),
               QStringLiteral("descrit"), QStringLiteral("utilizador_id"), cn());
        reselect(FXUtilizador_ID, id);
    });
    SetComboDropDown(FXUtilizador_ID, 25, 1.0);
}

void frmPedido::FXTipo_ID_GotFocus()
{
    guarded(proc("FXTipo_ID_GotFocus", true), [&] {
        const QVariant id = FXTipo_ID->currentData();
        refill(FXTipo_ID, RequestStore::typesSql(FXTipo->currentIndex()), QStringLiteral("descrit"),
               QStringLiteral("tipo_id"), cn());
        if (id.toInt() != 0)
            reselect(FXTipo_ID, id);
    });
    SetComboDropDown(FXTipo_ID, 25, 1.0);
}

void frmPedido::FXTecnico_GotFocus()
{
    guarded(proc("FXTecnico_GotFocus", true), [&] {
        if (FXTecnico->count() != 0)
            return;
        const QString typed = FXTecnico->currentText();
        FXTecnico->clear();
        FXTecnico->addItems(RequestStore(cn()).technicians());
        FXTecnico->setCurrentIndex(FXTecnico->findText(typed));
        // A name typed by hand that is not a technician's stays as it was.
        FXTecnico->setEditText(typed);
    });
    SetComboDropDown(FXTecnico, 25, 1.0);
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
    m_editor->leave();
}

void frmPedido::openList(int opType)
{
    guarded(proc(opType == 1 ? "Command10_Click" : "Command11_Click", true), [&] {
        auto *list = new frmLista(this);
        list->setTarget(&cn(), opType == 1 ? FXDescrit : FXDescrit_Closed,
                        opType == 1 ? Command10 : Command11);
        list->OpType = opType;
        connect(list, &frmLista::chosen, this, [this, opType](const QString &chosen) {
            QPlainTextEdit *target = opType == 1 ? FXDescrit : FXDescrit_Closed;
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
            frmLimite limite(cn(), this);
            limite.Cliente_Main_ID = Cliente_Main_ID;
            limite.Assist_ID = Assist_ID;
            limite.Load();
            runModal(limite);
        } else if (key == QLatin1String("Novo") || key == QLatin1String("Abrir")) {
            m_binding->read();
            if (m_editor->readyForEndUser(key == QLatin1String("Abrir")))
                runAction(key);
        } else if (key == QLatin1String("Carta")) {
            struct Flag {
                bool &on;
                explicit Flag(bool &f) : on(f) { on = true; }
                ~Flag() { on = false; }
            } single(m_singleUserLetters);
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
    if (const EditorAction *action = editorAction(key))
        (*action)(*this);
}

void frmPedido::discard()
{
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
        if (!FXDate_Closed_Validate())
            QTimer::singleShot(0, FXDate_Closed, [picker = FXDate_Closed] { picker->setFocus(); });
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        QObject *picker = watched->inherits("QDateTimeEdit") ? watched : watched->parent();
        if (picker == FXDate_Agendado)
            m_editor->setAgendadoTomorrow();
        else if (picker == FXDate_Closed)
            m_editor->setClosedToday();
    } else if (event->type() == QEvent::KeyPress && (watched == FXDescrit || watched == FXDescrit_Closed)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            m_binding->read();
            m_editor->save();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvane
