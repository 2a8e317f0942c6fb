#include "foundation/db/ListField.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"

#include <optional>

namespace orvane {

namespace {

// Rounded on the decimal digits the user sees, half away from zero.
double wholeNumber(const QVariant &value)
{
    const std::optional<DecimalText> number = decimalValue(value);
    if (!number)
        throw OrvaneError(13, QStringLiteral("Type mismatch"));
    return number->rounded(0).toDouble();
}

QString formatted(const QVariant &value, int listType)
{
    switch (listType) {
    case ListDate:
        return FormatValue(value, QStringLiteral("dd-mm-yyyy"));
    case ListNumber:
        return FormatValue(value, QStringLiteral("#,##0.00;- #,##0.00"));
    case ListText:
        return valueText(value);
    case ListEuro:
        return FormatValue(value, QStringLiteral("€ #,##0.00;€ -#,##0.00"));
    case ListPercent:
        return FormatValue(value, QStringLiteral("0.00 %"));
    case ListWhole:
        return FormatValue(wholeNumber(value), QStringLiteral("#,##0"));
    case ListDateTime:
        return FormatValue(value, QStringLiteral("dd-mm-yyyy Hh:Nn:Ss"));
    case ListIsoDate:
        return FormatValue(value, QStringLiteral("yyyy-mm-dd"));
    default:
        return QString();
    }
}

} // namespace

QString ListField(const Recordset &rs, const QString &column, int listType)
{
    QString text;
    const Procedure proc{QStringLiteral("modData"), QStringLiteral("ListField"), ReportRule::Filtered,
                         ReportText::NumberAndDescription};
    guarded(proc, [&] {
        if (!rs.columns().contains(column, Qt::CaseInsensitive)) {
            text = QStringLiteral(" ");
            return;
        }
        const QVariant value = rs.field(column);
        text = value.isNull() ? QStringLiteral(" ") : formatted(value, listType);
    });
    return text;
}

} // namespace orvane
