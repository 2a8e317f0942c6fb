/*
 * Builds the e-mail reports of an assistance request: the look-ups fill a ReportValues through a
 * Connection, and the other methods turn that, the editor's ReportForm and the CompanyContact
 * settings into recipients, a subject, a flag UPDATE and a plain-text body. The kind picks its
 * subject suffix and status line from a three-entry table, and any kind outside 0 to 2 gets the
 * opening texts. Nothing here sends mail or runs a statement; every method only returns text or
 * fills values for its caller.
 */
#include "communications/EmailReport.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/db/Connection.h"
#include "foundation/sqltext/SqlText.h"

#include <QStringList>

namespace orvane {

namespace {
// Both frames are 76 characters wide; the stars enclose the report block and the dashes enclose
// the reply note at the end.
const QString kStars(76, u'*');
const QString kDashes(76, u'-');
// Separator between body lines: line feed first, then carriage return.
const QString kBreak = QStringLiteral("\n\r");
constexpr QChar kTab = u'\t';

// Value names under the program's key.
const QString kWebAddressValue = QStringLiteral("SupportWebAddress");
// Both names are read under kKeyOrvane by CompanyContact::fromSettings.
const QString kPhoneValue = QStringLiteral("MaintenancePhone");

// The text after the request number in the subject, and the STATUS line of the body.
struct KindTexts {
    const char16_t *subjectTag;
    const char16_t *status;
};
// Indexed by EmailReport::Kind: 0 opening, 1 status, 2 closing.
constexpr KindTexts kKinds[3] = {
    {u" (INITIAL) - Inicio de relatório de assistência e manutenção.", u"Inicio de processo."},
    {u" (STATUS) - Status de relatório de assistência e manutenção.", u"Processo em curso."},
    {u" (CLOSED) - Encerramento de relatório de assistência e manutenção.", u"Processo Finalizado."},
};

const KindTexts &kindTexts(int kind)
{
    // An out-of-range kind, e.g. 5 or -1, reads entry 0, so it gets the "(INITIAL)" subject and
    // "Inicio de processo." rather than reading past the table.
    return kKinds[kind >= 0 && kind < 3 ? kind : 0];
}

// The first row's column as text, or empty; the recordset is closed either way.
QString firstText(Connection &cn, const QString &sql, const QString &column, const QString &picture = {})
{
    // Only the first row is read, even when the query returns more; with a picture the value goes
    // through FormatValue instead of toString.
    Recordset rs = cn.execute(sql);
    QString text;
    if (!rs.eof())
        text = picture.isEmpty() ? rs.field(column).toString() : FormatValue(rs.field(column), picture);
    rs.close();
    return text;
}
} // namespace

CompanyContact CompanyContact::fromSettings()
{
    // No default is recorded: an unset value shows as empty until the company sets it.
    return {ObterValorString(kKeyOrvane, kWebAddressValue, std::nullopt).value_or(QString()),
            ObterValorString(kKeyOrvane, kPhoneValue, std::nullopt).value_or(QString())};
}

// tbEmails comes first; the user's messenger_email from tbUtilizadores is read only when that
// gives nothing, e.g. a stored "   " trims to empty and triggers the second query.
QString EmailReport::endUserAddress(Connection &cn, int utilizadorId)
{
    const QString id = QString::number(utilizadorId);
    // Blanks typed around a stored address are no part of it; one of blanks is none.
    QString address = firstText(cn, QStringLiteral("SELECT * FROM tbEmails WHERE utilizador_id = ") + id,
                                QStringLiteral("email"))
                          .trimmed();
    if (address.isEmpty())
        address = firstText(cn, QStringLiteral("SELECT * FROM tbUtilizadores WHERE utilizador_id = ") + id,
                            QStringLiteral("messenger_email"))
                      .trimmed();
    // Empty when neither table gives a non-blank address.
    return address;
}

void EmailReport::readCustomer(Connection &cn, int clienteMainId, ReportValues &values)
{
    // Only the first matching row is used; with no row the three fields of `values` keep whatever
    // they held before the call.
    Recordset rs = cn.execute(
        QStringLiteral("SELECT * FROM vwClients_Main_Renovacoes_Completo WHERE cliente_main_id = ") +
        QString::number(clienteMainId));
    if (!rs.eof()) {
        values.customerAddress = rs.field(QStringLiteral("email")).toString().trimmed();
        values.renewalDate =
            FormatValue(rs.field(QStringLiteral("data_renova")), QStringLiteral("dd-mm-yyyy"));
        values.usage = FormatValue(rs.field(QStringLiteral("consumo")), QStringLiteral("0.00 %"));
    }
    rs.close();
}

QString EmailReport::technicianName(Connection &cn, const QString &tecnico)
{
    // The technician's username, passed through Trtf, goes between the quotes; the result is the
    // first matching user's nome, or empty text.
    return firstText(cn, QStringLiteral("SELECT * FROM tbUsers WHERE username = '") + Trtf(tecnico) + u'\'',
                     QStringLiteral("nome"));
}

// The end user, when present, is the To recipient; the customer is added only when different, as
// Cc, or as To when there is no end user. E.g. ("a@x", "a@x") gives one To, ("", "b@y") gives b@y
// as To, and two blanks give an empty list. The comparison is exact after trimming, so addresses
// that differ only in case count as two.
QList<MailRecipient> EmailReport::recipients(const QString &endUserAddress, const QString &customerAddress)
{
    const QString endUser = endUserAddress.trimmed();
    const QString customer = customerAddress.trimmed();
    QList<MailRecipient> list;
    if (!endUser.isEmpty())
        list.append({endUser, MailRecipient::To});
    if (!customer.isEmpty() && customer != endUser)
        list.append({customer, endUser.isEmpty() ? MailRecipient::To : MailRecipient::Cc});
    return list;
}

QString EmailReport::subject(int assistId, int kind)
{
    // E.g. subject(1234, 2) gives "PA: Nº 1234 (CLOSED) - Encerramento de relatório de assistência
    // e manutenção."
    return QStringLiteral("PA: Nº ") + QString::number(assistId) +
           QString::fromUtf16(kindTexts(kind).subjectTag);
}

QString EmailReport::flagStatement(int kind, int assistId)
{
    // Only the opening and closing reports have a flag column; status reports and unknown kinds
    // get empty text.
    if (kind == Opening)
        return QStringLiteral("UPDATE tbAssist SET email_intro = 1 WHERE assist_id = ") +
               QString::number(assistId);
    if (kind == Closing)
        return QStringLiteral("UPDATE tbAssist SET email_close = 1 WHERE assist_id = ") +
               QString::number(assistId);
    return {};
}

QString EmailReport::body(int kind, const ReportForm &form, const ReportValues &values,
                          const CompanyContact &company)
{
    QStringList lines;
    // A single-space line opens the body before the first star frame.
    lines << QStringLiteral(" ") << kStars;
    // The title follows the request type; for the RMA title the indent is 21 spaces in an opening
    // report and 24 otherwise.
    if (!form.presente())
        lines << QString(20, u' ') + QStringLiteral("RELATÓRIO DE INTERVENÇÃO TÉCNICA");
    else
        lines << QString(kind == Opening ? 21 : 24, u' ') + QStringLiteral("EQUIPAMENTO PRESENTE - RMA");
    lines << kStars << QString() << QString();

    QString number = QStringLiteral("P.A. Nº: ") + kTab + QString::number(form.assistId);
    // The type text is appended to the number only when the first type entry is selected.
    if (form.tipoIndex == 0)
        number += QStringLiteral(" (") + form.tipoText + u')';
    QString status = QStringLiteral("STATUS: ") + kTab + QString::fromUtf16(kindTexts(kind).status);
    // The third-party remark is added only to status reports, even when terceiros is set for other
    // kinds.
    if (kind == Status && form.terceiros)
        status += QStringLiteral(" Pendente por terceiros.");
    lines << number << QString()
          << QStringLiteral("DATA:: ") + kTab + form.dateReported.toString(QStringLiteral("dd-MM-yyyy HH:mm"))
          << QString() << QStringLiteral("EMPRESA: ") + kTab + form.clienteText << QString()
          << QStringLiteral("UTILIZADOR: ") + form.utilizadorText << QString() << status << QString()
          << QString() << QStringLiteral("PEDIDO REPORTADO: ") << form.descrit << QString() << QString();

    // Built once for both branches and shown only when usage has text; renewalDate is not checked.
    const QString usage = QStringLiteral("UTILIZAÇÃO TOTAL DE CONTRATO: ") + values.usage +
                          QStringLiteral(", desde ") + values.renewalDate + u'.';
    // An opening report carries no technician, notes or duration; status and closing reports add
    // them, and the warranty line when garantia is set.
    if (kind == Opening) {
        if (!values.usage.isEmpty())
            lines << usage << QString();
    } else {
        lines << QStringLiteral("TÉCNICO: ") + kTab + values.technicianName << QString()
              << QStringLiteral("NOTAS TÉCNICAS: ") << form.descritClosed << QString() << QString()
              << QStringLiteral("DURAÇÃO ACUMULADA: ") + kTab + form.duracao + QStringLiteral(" min.");
        if (!values.usage.isEmpty())
            lines << QString() << usage;
        lines << QString();
        if (form.garantia)
            lines << QStringLiteral("Garantia: ") + kTab + QStringLiteral(" Sim.") << QString();
    }
    lines << kStars;

    // The footer takes the web address and maintenance phone from CompanyContact and is signed
    // with the technician's name; empty values leave those lines with blanks.
    lines << QString() << QString() << QStringLiteral("Exmo(a). Sr.(a),") << QString()
          << QStringLiteral("Acompanhe a resolução deste pedido de suporte em ") + company.webAddress + u'.'
          << QString()
          << QStringLiteral("Aproveito para agradecer o facto de ter contactado o suporte técnico da ")
          << QStringLiteral("Nextrel.") << QString()
          << QStringLiteral("Grato pela atenção dispensada, os meus melhores cumprimentos, ") << QString()
          << values.technicianName + QStringLiteral(", ")
          << QStringLiteral("Nextrel (Manutenção): ") + company.maintenancePhone << QString() << QString()
          << QString() << kDashes << QString()
          << QStringLiteral("Ao responder a este email mantenha o numero pedido (PA Nºxxxx) na ")
          << QStringLiteral("secção Assunto da mensagem.") << QString()
          << QStringLiteral("Obrigado, Nextrel (Manutenção)") << QString() << kDashes;
    // join puts kBreak only between lines, so the text ends with the last dashes.
    return lines.join(kBreak);
}

} // namespace orvane
