#include "communications/ReportMailer.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"

#include <QObject>
#include <QVariant>

namespace orvane {

namespace {
// The mail session lives as long as the editor window, as the logon of its first report.
constexpr const char *kMailSession = "orvaneMailSession";

void cannotMail(const QString &reason, const QString &details = QString())
{
    // One sentence and its reason; what the mail program said only behind "Mostrar detalhes".
    QString text = QStringLiteral("Não foi possível abrir o programa de correio electrónico");
    text += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason;
    text += QStringLiteral("\n\nO relatório não foi enviado.");
    ui().messageWithDetails(text, MsgIcon::Exclamation, QString::fromLatin1(kAppLabel), details);
}

void sendReport(Connection *cnLic, const ReportForm &form, int kind, QObject *sessionOwner)
{
    if (!cnLic)
        throw OrvaneError(kErrConnectionClosed, QStringLiteral("The editor has no main window"));
    Connection &cn = *cnLic;
    ReportValues values;
    {
        BusyCursor busy;
        if (form.utilizadorId)
            values.endUserAddress = EmailReport::endUserAddress(cn, *form.utilizadorId);
        if (form.clienteId)
            EmailReport::readCustomer(cn, *form.clienteId, values);
    }
    if (!form.presente()) {
        if (form.tecnico.isEmpty()) {
            ui().message(
                QStringLiteral("Para enviar relatórios de manutenção por email tem de indicar o tecnico "
                               "responsável."),
                MsgIcon::Information, QString::fromLatin1(kAppLabel));
            return;
        }
        values.technicianName = EmailReport::technicianName(cn, form.tecnico);
    }

    MailClient &mail = mailClient();
    if (!sessionOwner || !sessionOwner->property(kMailSession).toBool()) {
        mail.logon();
        if (sessionOwner)
            sessionOwner->setProperty(kMailSession, true);
    }

    MailMessage message;
    for (const MailRecipient &r : EmailReport::recipients(values.endUserAddress, values.customerAddress)) {
        mail.resolve(r.address);
        message.recipients.append(r);
    }
    message.subject = EmailReport::subject(form.assistId, kind);
    message.body = EmailReport::body(kind, form, values, CompanyContact::fromSettings());

    // Marked only once the mail program has the report, so a report that never reached
    // it is offered again. The technician sends or cancels there; nothing comes back.
    if (!mail.compose(message)) {
        cannotMail(mail.lastError(), mail.lastErrorDetails());
        return;
    }
    const QString flag = EmailReport::flagStatement(kind, form.assistId);
    if (!flag.isEmpty())
        cn.execute(flag);
}
} // namespace

void mailReport(Connection *cnLic, const ReportForm &form, int kind, QObject *sessionOwner)
{
    guarded({QStringLiteral("frmPedido"), QStringLiteral("Command9_Click")}, [&] {
        try {
            sendReport(cnLic, form, kind, sessionOwner);
        } catch (const OrvaneError &e) {
            if (e.number() == kMailUserAbort)
                return; // the technician cancelled the logon
            // No mail program to hand the report to: the technician can mend that.
            if (e.number() == kMailLoginFailure) {
                cannotMail(e.description());
                return;
            }
            throw;
        }
    });
}

} // namespace orvane
