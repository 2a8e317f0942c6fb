/*
 * Edits an end-user row of tbUtilizadores. The window has seven text fields, a next-event list, a
 * computer list and an e-mail list (each of the last two with a toolbar whose "Novo" and "Abrir"
 * buttons open frmMaquinas or frmEmails as modeless children), and a "disabled" check box. Load
 * refills the three lists, then reads the user row and the computer and e-mail linked to it. The
 * save writes the row and rewrites the links in the same transaction. After a save, the request
 * editor's user list (Main) is refilled with this user selected, and the window closes. Pressing
 * Delete on any of the three lists clears its choice.
 */
#include "customers/frmUtilizador.h"

#include "customers/CustomerSql.h"
#include "customers/ListCombo.h"
#include "customers/frmEmails.h"
#include "customers/frmMaquinas.h"
#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/ListFill.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace orvane {

namespace {

const ProcedureNames proc(QStringLiteral("frmUtilizador"));

// Gives 0 with no selection; otherwise the id that refillAndSelect stored as the entry's data.
int selectedId(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

} // namespace

frmUtilizador::frmUtilizador(Connection &cnLic, QWidget *owner)
    : RecordWindow(cnLic, owner, QStringLiteral("Utilizador"))
{
    setObjectName(QStringLiteral("frmUtilizador"));
    FXDescrit = addTextField("FXDescrit", QStringLiteral("Nome Completo:"));
    FXUsername = addTextField("FXUsername", QStringLiteral("Nome Utilizador:"));
    FXPassword = addTextField("FXPassword", QStringLiteral("Palavra-passe:"));
    FXMessenger_Email = addTextField("FXMessenger_Email", QStringLiteral("Messenger:"));
    FXMessenger_Password = addTextField("FXMessenger_Password", QStringLiteral("Messenger Pwd:"));
    FXFolder_Profile = addTextField("FXFolder_Profile", QStringLiteral("Telefone Directo:"));
    FXFolder_Personal = addTextField("FXFolder_Personal", QStringLiteral("Telemóvel:"));
    FXAccao_ID = addListField("FXAccao_ID", QStringLiteral("Próximo Evento:"));
    // Each toolbar is made before its list, so addListField can take the toolbar's buttons into
    // the tab order right after the list.
    Toolbar5 = makeToolbar("Toolbar5", QStringLiteral("Abrir ficha do contacto"));
    FXPosto_ID = addListField("FXPosto_ID", QStringLiteral("Computador:"), Toolbar5);
    Toolbar6 = makeToolbar("Toolbar6", QStringLiteral("Abrir ficha de contacto"));
    FXEmail_ID = addListField("FXEmail_ID", QStringLiteral("Email:"), Toolbar6);
    FXDesactivado = addCheckField("FXDesactivado", QStringLiteral("Utilizador Desactivado"));
    finishForm();

    // The window filters these lists so that the Delete key can clear their choice.
    for (QComboBox *list : {FXAccao_ID, FXPosto_ID, FXEmail_ID})
        list->installEventFilter(this);
    connect(Command2, &QPushButton::clicked, this, &frmUtilizador::Command2_Click);
}

frmUtilizador::~frmUtilizador() = default;

QToolBar *frmUtilizador::makeToolbar(const char *name, const QString &openTip)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QLatin1String(name));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const struct {
        const char *key;
        QString tip;
        QStyle::StandardPixmap icon;
    } buttons[] = {{"btNovo", QStringLiteral("Novo Contacto"), QStyle::SP_FileIcon},
                   {"btAbrir", openTip, QStyle::SP_DirOpenIcon}};
    for (const auto &b : buttons) {
        const QString key = QLatin1String(b.key);
        QAction *action = bar->addAction(style()->standardIcon(b.icon), key);
        action->setObjectName(key);
        action->setToolTip(b.tip);
        // Tab focus is what addListField checks before it puts a toolbar button in the tab order;
        // the buttons get names such as "Toolbar5_btAbrir".
        if (QWidget *button = bar->widgetForAction(action)) {
            button->setObjectName(QLatin1String(name) + QLatin1Char('_') + key);
            button->setAccessibleName(b.tip);
            button->setFocusPolicy(Qt::TabFocus);
        }
        // Any toolbar name other than "Toolbar5" routes to the e-mail handler.
        const bool computers = qstrcmp(name, "Toolbar5") == 0;
        // The key is captured by value, so the handler receives "btNovo" or "btAbrir".
        connect(action, &QAction::triggered, this, [this, key, computers] {
            if (computers)
                Toolbar5_ButtonClick(key);
            else
                Toolbar6_ButtonClick(key);
        });
    }
    return bar;
}

void frmUtilizador::Load()
{
    guarded(proc("Form_Load"), [&] {
        BusyCursor busy;
        // The lists are refilled before the record is read, so the ids set below can find their
        // entries; a list that cannot be read keeps its old entries.
        refillAndSelect(FXAccao_ID,
                        CustomerSql::listRows(cn(), CustomerSql::eventsList(), QStringLiteral("descrit"),
                                              QStringLiteral("accao_id")),
                        0);
        refillEmails(0);
        refillComputers(0);

        if (Utilizador_ID == 0) {
            // A new user starts with event 1 chosen, and nothing is read.
            SetControlValue(FXAccao_ID, 1, FieldGeneral);
            return;
        }

        const QString id = QString::number(Utilizador_ID);
        Recordset rs =
            cn().execute(QStringLiteral("SELECT * FROM tbUtilizadores WHERE utilizador_id = ") + id);
        // A missing row leaves the fields empty; the save then finds no row and asks whether to
        // save as new.
        if (!rs.eof()) {
            const std::pair<QLineEdit *, const char *> texts[] = {
                {FXDescrit, "descrit"},
                {FXUsername, "username"},
                {FXPassword, "password"},
                {FXMessenger_Email, "messenger_email"},
                {FXMessenger_Password, "messenger_password"},
                {FXFolder_Profile, "folder_profile"},
                {FXFolder_Personal, "folder_personal"}};
            for (const auto &[edit, column] : texts)
                SetControlValue(edit, rs.field(QLatin1String(column)), FieldText);
            SetControlValue(FXAccao_ID, rs.field(QStringLiteral("accao_id")), FieldGeneral);
            SetControlValue(FXDesactivado, rs.field(QStringLiteral("desactivado")), FieldGeneral);
        }
        rs.close();

        // TOP 1: for a user linked to several computers, only one is shown, and saving relinks
        // only that one (see the link updates in the save).
        rs = cn().execute(QStringLiteral("SELECT TOP 1 posto_id FROM tbClients WHERE utilizador_id = ") + id);
        if (!rs.eof())
            SetControlValue(FXPosto_ID, rs.field(QStringLiteral("posto_id")), FieldGeneral);
        rs.close();
        rs = cn().execute(QStringLiteral("SELECT TOP 1 email_id FROM tbEmails WHERE utilizador_id = ") + id);
        if (!rs.eof())
            SetControlValue(FXEmail_ID, rs.field(QStringLiteral("email_id")), FieldGeneral);
        rs.close();
    });
}

void frmUtilizador::Command2_Click()
{
    guarded(proc("Command2_Click"), [&] {
        if (FXDescrit->text().trimmed().isEmpty()) {
            information(QStringLiteral("Tem de indicar o nome completo do utilizador."));
            focusIfVisible(FXDescrit);
            return;
        }
        if (FXUsername->text().trimmed().isEmpty()) {
            information(QStringLiteral("Tem de indicar o nome do utilizador."));
            focusIfVisible(FXUsername);
            return;
        }
        // The new key becomes the window's only once the save is committed: a failed save
        // leaves no row behind, so the next OK inserts again.
        const int key = saveRecord(
            Utilizador_ID,
            [&](int user) {
                if (user == 0)
                    user = CustomerSql::insertCustomerRow(cn(), QStringLiteral("tbUtilizadores"),
                                                          Cliente_Main_ID);
                const QString id = QString::number(user);
                // The row was gone: 0 makes saveRecord ask, and the links are left untouched.
                if (!updateRow(
                        QStringLiteral("UPDATE tbUtilizadores SET descrit = ") +
                        ControlSqlValue(FXDescrit, FieldText) + QStringLiteral(", username = ") +
                        ControlSqlValue(FXUsername, FieldText) + QStringLiteral(", password = ") +
                        ControlSqlValue(FXPassword, FieldText) + QStringLiteral(", messenger_email = ") +
                        ControlSqlValue(FXMessenger_Email, FieldText) +
                        QStringLiteral(", messenger_password = ") +
                        ControlSqlValue(FXMessenger_Password, FieldText) +
                        QStringLiteral(", folder_profile = ") + ControlSqlValue(FXFolder_Profile, FieldText) +
                        QStringLiteral(", folder_personal = ") +
                        ControlSqlValue(FXFolder_Personal, FieldText) + QStringLiteral(", accao_id = ") +
                        ControlSqlValue(FXAccao_ID, FieldNumber2) + QStringLiteral(", desactivado = ") +
                        ControlSqlValue(FXDesactivado, FieldGeneral) +
                        QStringLiteral(" WHERE utilizador_id = ") + id))
                    return 0;
                // The links are rewritten: every computer that points to this user is released,
                // then the selected one, if any, is pointed at it. A computer chosen here is taken
                // from any user it had before, and choosing none leaves the user with no computer.
                cn().execute(
                    QStringLiteral("UPDATE tbClients SET utilizador_id = null WHERE utilizador_id = ") + id);
                if (FXPosto_ID->currentIndex() >= 0)
                    cn().execute(QStringLiteral("UPDATE tbClients SET utilizador_id = ") + id +
                                 QStringLiteral(" WHERE posto_id = ") +
                                 QString::number(selectedId(FXPosto_ID)));
                // The same rewrite for the e-mail accounts.
                cn().execute(
                    QStringLiteral("UPDATE tbEmails SET utilizador_id = null WHERE utilizador_id = ") + id);
                if (FXEmail_ID->currentIndex() >= 0)
                    cn().execute(QStringLiteral("UPDATE tbEmails SET utilizador_id = ") + id +
                                 QStringLiteral(" WHERE email_id = ") +
                                 QString::number(selectedId(FXEmail_ID)));
                return user;
            },
            QStringLiteral("O utilizador foi apagado depois de o abrir, noutro posto ou noutra janela.\n\n"
                           "Deseja gravar o que escreveu como um novo utilizador?"));
        if (key == 0)
            return;
        // The saved key is what giveBackToEditor selects in the editor's list.
        Utilizador_ID = key;
        BusyCursor busy;

        // Without an editor there is no user list to refill.
        if (Main)
            giveBackToEditor();
        busy.release();
        close();
    });
}

void frmUtilizador::giveBackToEditor()
{
    // The editor's list is refilled for this customer, with the saved user selected.
    refillAndSelect(Main->utilizadorBox(),
                    CustomerSql::listRows(cn(), CustomerSql::usersList(Cliente_Main_ID),
                                          QStringLiteral("descrit"), QStringLiteral("utilizador_id")),
                    Utilizador_ID);
}

bool frmUtilizador::requireCustomer()
{
    // Computers and e-mail accounts belong to a customer, so both toolbars stop here while there
    // is none.
    if (Cliente_Main_ID != 0)
        return true;
    information(QStringLiteral("Tem de indicar o cliente primeiro."));
    return false;
}

void frmUtilizador::Toolbar5_ButtonClick(const QString &key)
{
    guarded(proc("Toolbar5_ButtonClick"), [&] {
        if (!requireCustomer())
            return;
        int postoId = 0;
        // "Novo" keeps id 0, a new computer; "Abrir" needs a computer to be chosen.
        if (key == QLatin1String("btAbrir")) {
            if (FXPosto_ID->currentIndex() < 0) {
                information(QStringLiteral("Tem de indicar primeiro o computador."), windowTitle());
                focusIfVisible(FXPosto_ID);
                return;
            }
            postoId = selectedId(FXPosto_ID);
        }
        // A modeless child, deleted when closed; it refills this window's computer list through
        // MainUtilizador.
        auto *window = new frmMaquinas(cn(), this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->MainUtilizador = this;
        window->Cliente_Main_ID = Cliente_Main_ID;
        window->Posto_ID = postoId;
        // Load runs before show, so the window appears with its data; for id 0 it reads nothing.
        window->Load();
        window->show();
    });
}

void frmUtilizador::Toolbar6_ButtonClick(const QString &key)
{
    guarded(proc("Toolbar6_ButtonClick"), [&] {
        if (!requireCustomer())
            return;
        int emailId = 0;
        // "Novo" keeps id 0, a new account; "Abrir" needs an account to be chosen.
        if (key == QLatin1String("btAbrir")) {
            if (FXEmail_ID->currentIndex() < 0) {
                information(QStringLiteral("Tem de indicar primeiro o email."), windowTitle());
                focusIfVisible(FXEmail_ID);
                return;
            }
            emailId = selectedId(FXEmail_ID);
        }
        auto *window = new frmEmails(cn(), this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->MainUtilizador = this;
        window->Cliente_Main_ID = Cliente_Main_ID;
        window->Email_ID = emailId;
        window->Load();
        // A new account takes the user's full name as its name; this is set after Load so that
        // nothing clears it.
        if (emailId == 0)
            window->FXNome->setText(FXDescrit->text());
        window->show();
    });
}

void frmUtilizador::refillComputers(int selectPostoId)
{
    // The entries show the computersList column "host_comleto", with posto_id as each entry's
    // data.
    refillAndSelect(FXPosto_ID,
                    CustomerSql::listRows(cn(), CustomerSql::computersList(Cliente_Main_ID),
                                          QStringLiteral("host_comleto"), QStringLiteral("posto_id")),
                    selectPostoId);
}

void frmUtilizador::refillEmails(int selectEmailId)
{
    // The entries show the address, with email_id as each entry's data.
    refillAndSelect(FXEmail_ID,
                    CustomerSql::listRows(cn(), CustomerSql::emailsList(Cliente_Main_ID),
                                          QStringLiteral("email"), QStringLiteral("email_id")),
                    selectEmailId);
}

bool frmUtilizador::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on any watched list clears its choice, and returning true keeps the key from the
    // combo box.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (auto *list = qobject_cast<QComboBox *>(watched)) {
            // Clearing the choice is how the user writes no event, or removes a link.
            list->setCurrentIndex(-1);
            return true;
        }
    }
    return RecordWindow::eventFilter(watched, event);
}

} // namespace orvane
