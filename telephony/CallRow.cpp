/*
 * Turns one row of the calls query into a list key, the display texts in the column order the
 * header lists, and the answered flag.
 */
#include "telephony/CallRow.h"

#include "foundation/db/Connection.h"

namespace orvane {

CallRow CallRow::fromRecord(const Recordset &rs)
{
    CallRow row;
    // An rdis_id of 42 gives the key "#42", which ListView1_ItemCheck strips back to 42.
    row.key = QLatin1Char('#') + rs.field(QStringLiteral("rdis_id")).toString();
    const QVariant recebida = rs.field(QStringLiteral("recebida"));
    // Both NULL and 0 count as unanswered.
    row.answered = !recebida.isNull() && recebida.toInt() != 0;
    const QVariant nome = rs.field(QStringLiteral("nome_union"));
    // A missing contact name shows as one space, while chave stays empty; CallLog tests that
    // emptiness.
    row.texts = {rs.field(QStringLiteral("data")).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 rs.field(QStringLiteral("call_from")).toString(),
                 nome.isNull() ? QStringLiteral(" ") : nome.toString(),
                 rs.field(QStringLiteral("call_to")).toString(),
                 estado(row.answered),
                 rs.field(QStringLiteral("chave")).toString()};
    return row;
}

QString CallRow::estado(bool answered)
{
    // The same text is used when loading rows and when a check is toggled.
    return answered ? QStringLiteral("OK") : QStringLiteral("...");
}

} // namespace orvane
