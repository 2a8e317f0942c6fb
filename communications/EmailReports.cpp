#include "communications/EmailReports.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QWidget>

namespace orvane {

namespace {
// The mail session lives as long as the editor window, as the logon of its first report.
constexpr const char *kMailSession = "orvaneMailSession";

std::optional<int> selectedId(const QComboBox *box)
{
    if (!box || box->currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    const int id = box->currentData(Qt::UserRole).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

QString textOf(QWidget *window, const char *name)
{
    const QWidget *control = window ? window->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    return control ? controlText(control) : QString();
}

bool tickedOf(QWidget *window, const char *name)
{
    const auto *box = window ? window->findChild<QCheckBox *>(QLatin1String(name)) : nullptr;
    return box && box->checkState() != Qt::Unchecked;
}

Connection &licConnection(EditorHost &editor)
{
    MainHost *main = editor.mainHost();
    if (!main)
        throw OrvaneError(kErrConnectionClosed, QStringLiteral("The editor has no main window"));
    return main->cnLic();
}

void cannotMail(const QString &reason, const QString &details = QString())
{
    // One sentence and its reason; what the mail program said only behind "Mostrar detalhes".
    QString text = QStringLiteral("Não foi possível abrir o programa de correio electrónico");
    text += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason;
    text += QStringLiteral("\n\nO relatório não foi enviado.");
    ui().messageWithDetails(text, MsgIcon::Exclamation, QString::fromLatin1(kAppLabel), details);
}

void sendReport(EditorHost &editor, const ReportForm &form, int kind)
{
    Connection &cn = licConnection(editor);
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
    QWidget *window = editor.editorWindow();
    if (!window || !window->property(kMailSession).toBool()) {
        mail.logon();
        if (window)
            window->setProperty(kMailSession, true);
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

ReportForm readReportForm(EditorHost &editor)
{
    QWidget *window = editor.editorWindow();
    ReportForm form;
    form.assistId = editor.assistId();
    if (const auto *tipo = window ? window->findChild<QComboBox *>(QStringLiteral("FXTipo")) : nullptr) {
        form.tipoIndex = tipo->currentIndex();
        form.tipoText = tipo->currentText();
    }
    if (const auto *date =
            window ? window->findChild<QDateTimeEdit *>(QStringLiteral("FXDate_Reported")) : nullptr)
        form.dateReported = date->dateTime();
    if (const QComboBox *box = editor.clienteBox()) {
        form.clienteText = box->currentText();
        form.clienteId = selectedId(box);
    }
    if (const QComboBox *box = editor.utilizadorBox()) {
        form.utilizadorText = box->currentText();
        form.utilizadorId = selectedId(box);
    }
    form.descrit = textOf(window, "FXDescrit");
    form.descritClosed = textOf(window, "FXDescrit_Closed");
    form.duracao = textOf(window, "FXDuracao");
    form.tecnico = textOf(window, "FXTecnico");
    form.terceiros = tickedOf(window, "FXTerceiros");
    form.garantia = tickedOf(window, "FXGarantia");
    return form;
}

void Command9_Click(EditorHost &editor, int index)
{
    if (editor.assistId() == 0) {
        ui().message(QStringLiteral("Grave primeiro este registo antes de enviar o relatório."),
                     MsgIcon::Information, QString::fromLatin1(kAppLabel));
        return;
    }
    const ReportForm form = readReportForm(editor);
    guarded({QStringLiteral("frmPedido"), QStringLiteral("Command9_Click")}, [&] {
        try {
            sendReport(editor, form, index);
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
