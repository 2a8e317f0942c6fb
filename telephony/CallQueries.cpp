/*
 * Builds the SQL text of the call log: the calls in a date range joined to their contacts by
 * number, the update of a call's answered flag, and the lookup of a customer id by key.
 */
#include "telephony/CallQueries.h"

#include "foundation/sqltext/SqlText.h"

namespace orvane {

// Each date is written as yyyy-MM-dd, with 0:00:00 on the start and 23:59:59 on the end, so equal
// dates cover one whole day. Ordering by rdis_id lets Fill_Calls treat the last row as the newest.
QString CallQueries::calls(const QDate &start, const QDate &end)
{
    // Numbers are compared with their blanks trimmed: the call server and the contact
    // records do not agree on padding.
    return QStringLiteral(
               "SELECT tbRDIS_Server.*, tbContactos.nome_union, tbContactos.chave FROM tbRDIS_Server "
               "LEFT JOIN tbContactos_Telefones ON Ltrim(Rtrim(tbRDIS_Server.Call_From)) = "
               "Ltrim(Rtrim(tbContactos_Telefones.telefone)) LEFT JOIN tbContactos ON "
               "tbContactos_Telefones.contacto_id = tbContactos.contacto_id    WHERE data >= "
               "CONVERT(DATETIME, '") +
           start.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" 0:00:00', 102) AND data <= CONVERT(DATETIME, '") +
           end.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59', 102) ORDER BY rdis_id");
}

QString CallQueries::setAnswered(qint64 rdisId, bool answered)
{
    // For example, true and 42 give "UPDATE tbRDIS_Server SET recebida = 1 WHERE rdis_id = 42".
    return QStringLiteral("UPDATE tbRDIS_Server SET recebida = ") +
           (answered ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral(" WHERE rdis_id = ") +
           QString::number(rdisId);
}

QString CallQueries::customerByKey(const QString &chave)
{
    // The key goes through SqlValue as text instead of being appended as it stands.
    return QStringLiteral("SELECT cliente_main_id FROM tbClients_Main WHERE chave = ") +
           SqlValue(chave, SqlText);
}

} // namespace orvane
