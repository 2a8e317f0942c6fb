/*
 * Turns a value of the recordset's current row into the text a list cell shows, chosen by list
 * type. Every cell goes through cellText, which shows a null value or the 01-01-1900 midnight date
 * as " " and otherwise formats by type. Whole numbers and the three date types first try a
 * hand-built formatter and fall back to FormatValue when it returns nullopt. ListColumns looks up
 * column indexes once so texts can run per row, while ListField looks the name up on every call.
 */
#include "foundation/db/ListField.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"

#include <cmath>
#include <optional>

namespace orvane {

namespace {

// Rounded on the decimal digits the user sees, half away from zero.
double wholeNumber(const QVariant &value)
{
    // A value decimalValue cannot read gives nullopt, which becomes error 13; rounded(0) removes
    // the fraction before the #,##0 picture is applied.
    const std::optional<DecimalText> number = decimalValue(value);
    if (!number)
        throw OrvaneError(13, QStringLiteral("Type mismatch"));
    return number->rounded(0).toDouble();
}

// Whole numbers a double holds exactly: beyond them the general path rounds as it always did.
constexpr qint64 kExactWhole = qint64(1) << 53;

// "#,##0" of a whole number, digit by digit: ids and counts fill most cells of long lists,
// and the general picture formatter costs several allocations per cell.
std::optional<QString> fastWhole(const QVariant &value)
{
    qint64 n = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        n = value.toLongLong();
        break;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Written as !(abs < limit) so NaN and infinities, for which every comparison is false,
        // are refused too; a fractional double such as 2.5 also goes to the rounding path.
        if (!(std::abs(d) < double(kExactWhole)) || d != std::trunc(d))
            return std::nullopt;
        n = qint64(d);
        break;
    }
    default:
        return std::nullopt;
    }
    // Int and LongLong values at or beyond 2^53 in size take the general path too, so every type
    // follows one range rule.
    if (n <= -kExactWhole || n >= kExactWhole)
        return std::nullopt;
    // Digits are written backwards from the end of buf, with a separator before every fourth
    // digit: 1234567 gives 7,6,5,sep,4,3,2,sep,1, which reads "1,234,567". At most 16 digits, 5
    // separators and a sign fit in 32 units.
    quint64 m = n < 0 ? quint64(-n) : quint64(n);
    char16_t buf[32];
    int pos = 32;
    int digits = 0;
    char16_t group = 0;
    do {
        if (digits > 0 && digits % 3 == 0) {
            // The first character of groupSeparator() is fetched once, and only for numbers of
            // four or more digits.
            if (!group)
                group = groupSeparator().at(0).unicode();
            buf[--pos] = group;
        }
        buf[--pos] = char16_t(u'0' + m % 10);
        m /= 10;
        ++digits;
    } while (m);
    if (n < 0)
        buf[--pos] = u'-';
    return QString(reinterpret_cast<const QChar *>(buf + pos), 32 - pos);
}

// Writes value as exactly width digits, zero-padded on the left, then advances out: 7 with width 2
// gives "07". Higher digits beyond width are dropped.
void putDigits(char16_t *&out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// The three date pictures of the lists for a date value; anything else goes the general way.
std::optional<QString> fastDate(const QVariant &value, int listType)
{
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        return std::nullopt;
    const QDate date = dt.date();
    // Keeping the year at four digits means the longest picture, "dd-mm-yyyy hh:mm:ss", fills
    // exactly the 19 units of buf.
    if (date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    char16_t buf[19];
    char16_t *out = buf;
    if (listType == ListIsoDate) {
        putDigits(out, date.year(), 4);
        *out++ = u'-';
        putDigits(out, date.month(), 2);
        *out++ = u'-';
        putDigits(out, date.day(), 2);
    } else {
        putDigits(out, date.day(), 2);
        *out++ = u'-';
        putDigits(out, date.month(), 2);
        *out++ = u'-';
        putDigits(out, date.year(), 4);
        // Only ListDateTime adds the time, and fractions of a second are not shown.
        if (listType == ListDateTime) {
            const QTime time = dt.time();
            *out++ = u' ';
            putDigits(out, time.hour(), 2);
            *out++ = u':';
            putDigits(out, time.minute(), 2);
            *out++ = u':';
            putDigits(out, time.second(), 2);
        }
    }
    return QString(reinterpret_cast<const QChar *>(buf), out - buf);
}

QString formatted(const QVariant &value, int listType)
{
    switch (listType) {
    case ListDate:
        if (auto fast = fastDate(value, listType))
            return *fast;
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
        if (auto fast = fastWhole(value))
            return *fast;
        // FormatValue gets the already rounded double, so fractional and very large values are
        // rounded before grouping.
        return FormatValue(wholeNumber(value), QStringLiteral("#,##0"));
    case ListDateTime:
        if (auto fast = fastDate(value, listType))
            return *fast;
        return FormatValue(value, QStringLiteral("dd-mm-yyyy Hh:Nn:Ss"));
    case ListIsoDate:
        if (auto fast = fastDate(value, listType))
            return *fast;
        return FormatValue(value, QStringLiteral("yyyy-mm-dd"));
    // An unknown list type gives an empty string, not the " " of an empty cell.
    default:
        return QString();
    }
}

// 01-01-1900 00:00 is how a date left empty is kept by some writers; a list shows it empty.
bool isNoDate(const QVariant &value, int listType)
{
    if (listType != ListDate && listType != ListDateTime && listType != ListIsoDate)
        return false;
    static const QDateTime kNoDate(QDate(1900, 1, 1), QTime(0, 0));
    // A QDateTime is compared directly, while other values are first converted by dateValue and
    // then compared on date and time.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime() == kNoDate;
    const std::optional<QDateTime> dt = dateValue(value);
    return dt && dt->date() == kNoDate.date() && dt->time() == kNoDate.time();
}

const Procedure &listFieldProcedure()
{
    static const Procedure proc{QStringLiteral("modData"), QStringLiteral("ListField"), ReportRule::Filtered,
                                ReportText::NumberAndDescription};
    return proc;
}

// The cell of column `index` (-1: not returned) of the current row.
QString cellText(const Recordset &rs, int index, int listType)
{
    // " " rather than an empty string keeps every cell at least one character long.
    if (index < 0)
        return QStringLiteral(" ");
    QString text;
    // Two references keep the closure within std::function's own storage: no allocation per cell.
    struct Cell {
        const Recordset &rs;
        int index;
        int listType;
    } cell{rs, index, listType};
    guarded(listFieldProcedure(), [&text, &cell] {
        const QVariant value = cell.rs.value(cell.index);
        // text is assigned only inside the closure and starts out empty.
        text = value.isNull() || isNoDate(value, cell.listType) ? QStringLiteral(" ")
                                                                : formatted(value, cell.listType);
    });
    return text;
}

} // namespace

QString ListField(const Recordset &rs, const QString &column, int listType)
{
    // The column is looked up by name on every call. ListColumns avoids this cost for long lists.
    return cellText(rs, rs.indexOf(column), listType);
}

ListColumns::ListColumns(const Recordset &rs, const QList<Column> &columns)
{
    m_columns.reserve(columns.size());
    for (const Column &c : columns)
        m_columns.append({rs.indexOf(c.name), c.listType});
}

QStringList ListColumns::texts(const Recordset &rs) const
{
    QStringList texts;
    texts.reserve(m_columns.size());
    // Cells come in the order of the constructor's columns; rs must be on the wanted row of the
    // statement whose columns were resolved.
    for (const Resolved &c : m_columns)
        texts.append(cellText(rs, c.index, c.listType));
    return texts;
}

} // namespace orvane
