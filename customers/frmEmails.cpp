/*
 * Edits one e-mail account row of tbEmails. The caller sets MainUtilizador, Cliente_Main_ID and
 * Email_ID, then calls Load and shows the window; Load reads the row into six text fields. OK
 * checks that the name and the address are filled in, then saves through saveRecord: with key 0 it
 * first inserts a row for Cliente_Main_ID, and it always writes every column with one UPDATE.
 * After a save, the end-user window's e-mail list is refilled with this account selected, and the
 * window closes. An event filter offers the address as the account's user name when the field is
 * entered empty.
 */
#include "customers/frmEmails.h"

#include "customers/CustomerSql.h"
#include "customers/frmUtilizador.h"
#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/FieldFocus.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

namespace orvane {

namespace {

const ProcedureNames proc(QStringLiteral("frmEmails"));

} // namespace

frmEmails::frmEmails(Connection &cnLic, QWidget *owner) : RecordWindow(cnLic, owner, QStringLiteral("Email"))
{
    setObjectName(QStringLiteral("frmEmails"));
    FXNome = addTextField("FXNome", QStringLiteral("Nome:"));
    FXEmail = addTextField("FXEmail", QStringLiteral("Email:"));
    FXAccount = addTextField("FXAccount", QStringLiteral("Conta (Username):"));
    FXPassword = addTextField("FXPassword", QStringLiteral("Conta (Password):"));
    FXPOP = addTextField("FXPOP", QStringLiteral("POP3 Server:"));
    FXSMTP = addTextField("FXSMTP", QStringLiteral("SMTP Server:"));
    finishForm();
    for (QLineEdit *edit : {FXNome, FXEmail, FXAccount, FXPassword, FXPOP, FXSMTP})
        WatchFieldFocus(edit, FieldText);
    // Installed after the focus watcher, so it runs first: the proposal comes before the
    // usual focus handling.
    FXAccount->installEventFilter(this);
    connect(Command2, &QPushButton::clicked, this, &frmEmails::Command2_Click);
}

frmEmails::~frmEmails() = default;

void frmEmails::Load()
{
    // A new account has no row to read, so the fields stay empty for the caller to fill.
    if (Email_ID == 0)
        return;
    guarded(proc("Form_Load"), [&] {
        BusyCursor busy;
        Recordset rs = cn().execute(QStringLiteral("SELECT * FROM tbEmails WHERE email_id = ") +
                                    QString::number(Email_ID));
        // When the row is missing, the fields stay empty; a later save finds no row to update and
        // so reaches saveRecord's question.
        if (!rs.eof()) {
            const std::pair<QLineEdit *, const char *> fields[] = {
                {FXNome, "nome"},         {FXEmail, "email"}, {FXAccount, "account"},
                {FXPassword, "password"}, {FXPOP, "pop"},     {FXSMTP, "smtp"}};
            // Each pair names a text field and the column that fills it.
            for (const auto &[edit, column] : fields)
                SetControlValue(edit, rs.field(QLatin1String(column)), FieldText);
        }
        rs.close();
    });
}

void frmEmails::FXAccount_GotFocus()
{
    // Only an empty field is filled, so a user name that was typed or loaded is kept.
    if (FXAccount->text().isEmpty())
        FXAccount->setText(FXEmail->text());
}

bool frmEmails::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FXAccount && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Coming back from another window or a pop-up is not entering the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            FXAccount_GotFocus();
    }
    // The focus event is never consumed here, so the field still gets focus and the usual
    // handling.
    return RecordWindow::eventFilter(watched, event);
}

void frmEmails::Command2_Click()
{
    guarded(proc("Command2_Click"), [&] {
        // A name of spaces only counts as empty; the checks stop before any database work.
        if (FXNome->text().trimmed().isEmpty()) {
            information(QStringLiteral("Tem de indicar o nome."));
            focusIfVisible(FXNome);
            return;
        }
        if (FXEmail->text().trimmed().isEmpty()) {
            information(QStringLiteral("Tem de indicar o email."));
            focusIfVisible(FXEmail);
            return;
        }
        const int key = saveRecord(
            Email_ID,
            [&](int email) {
                // A new account gets its row inserted for the customer first; the same UPDATE then
                // fills it.
                if (email == 0)
                    email = CustomerSql::insertCustomerRow(cn(), QStringLiteral("tbEmails"), Cliente_Main_ID);
                const bool written = updateRow(
                    QStringLiteral("UPDATE tbEmails SET nome = ") + ControlSqlValue(FXNome, FieldText) +
                    QStringLiteral(", email = ") + ControlSqlValue(FXEmail, FieldText) +
                    QStringLiteral(", account = ") + ControlSqlValue(FXAccount, FieldText) +
                    QStringLiteral(", password = ") + ControlSqlValue(FXPassword, FieldText) +
                    QStringLiteral(", pop = ") + ControlSqlValue(FXPOP, FieldText) +
                    QStringLiteral(", smtp = ") + ControlSqlValue(FXSMTP, FieldText) +
                    QStringLiteral(" WHERE email_id = ") + QString::number(email));
                // 0 tells saveRecord that the row was gone, so the user is asked whether to save
                // it as new.
                return written ? email : 0;
            },
            QStringLiteral(
                "A conta de email foi apagada depois de a abrir, noutro posto ou noutra janela.\n\n"
                "Deseja gravar o que escreveu como uma nova conta de email?"));
        // Nothing was saved, so the window stays open with what was written.
        if (key == 0)
            return;
        // The saved key is kept so the refilled list can select this account.
        Email_ID = key;
        BusyCursor busy;
        // Without an end-user window there is no list to refill.
        if (MainUtilizador)
            MainUtilizador->refillEmails(Email_ID);
        // The busy cursor is released before close, which may delete the window when it was opened
        // with delete-on-close.
        busy.release();
        close();
    });
}

} // namespace orvane
