/*
 * Turns values into T-SQL literals by type code. Dates become CONVERT(DATETIME,'…',102) or null,
 * numbers a dot-decimal text or null, and text an apostrophe-escaped quoted string, a LIKE
 * pattern, '' or null. Each branch reads the value through valueText and trims spaces first.
 * SqlValue dispatches on the code and turns anything thrown into null.
 */
#include "foundation/sqltext/SqlText.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/sqltext/ValueText.h"

#include <QDate>
#include <QLocale>

namespace orvane {

namespace {

// Only spaces, as the statements have always trimmed: a tab or line break is content.
QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

QString dateLiteral(const QDateTime &dt)
{
    return QStringLiteral("CONVERT(DATETIME,'") + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral("',102)");
}

QString sqlDate(const QVariant &value)
{
    if (isNullValue(value))
        return QStringLiteral("null");
    const QString text = trimSpaces(valueText(value));
    if (text.isEmpty() || text == QLatin1String("- - -"))
        return QStringLiteral("null");

    // A typed date, or text that dateValue can parse, is written with its time of day.
    if (const auto dt = dateValue(value)) {
        // Both stand for "no date": the picker's empty value and the zero date.
        static const QDateTime kNoDate(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        static const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        if (*dt == kNoDate || *dt == kZeroDate)
            return QStringLiteral("null");
        return dateLiteral(*dt);
    }

    // Eight digits typed without separators: ddmmyyyy.
    if (text.size() != 8)
        return QStringLiteral("null");
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return QStringLiteral("null");
    }
    // Example: "25122023" gives year 2023, month 12, day 25; "31022023" is no valid date and gives
    // null.
    const QDate d(text.mid(4, 4).toInt(), text.mid(2, 2).toInt(), text.mid(0, 2).toInt());
    if (!d.isValid())
        return QStringLiteral("null");
    return dateLiteral(QDateTime(d, QTime(0, 0), Qt::UTC));
}

QString sqlNumber(const QVariant &value)
{
    if (isNullValue(value))
        return QStringLiteral("null");
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    QString text = trimSpaces(valueText(value));
    if (text.isEmpty())
        return QStringLiteral("null");

    // Read by the Portuguese rules whatever the user's locale; once every "." is a ","
    // grouping plays no part, so "12.5" and "12,5" are the same number.
    text.replace(u'.', u',');
    // The grouping '.' can no longer occur, so "1.234,5" becomes "1,234,5", stops at the second
    // comma and gives null.
    const auto number = readDecimal(text, u',', u'.');
    if (!number)
        return QStringLiteral("null");
    // A minus anywhere counts, but readDecimal has already refused any minus other than a leading
    // one. Example: "-12.345678" keeps magnitude 12.345678, which becomes 12.34568 through single
    // precision and is written "-12.34568".
    if (text.contains(u'-')) {
        // Negatives have always gone through single precision: seven significant digits.
        DecimalText magnitude = *number;
        magnitude.negative = false;
        const auto single = singleValue(magnitude.toDouble());
        if (!single)
            return QStringLiteral("null");
        DecimalText negative = *single;
        negative.negative = true;
        return negative.sqlText();
    }
    // Positive numbers keep the text as typed, with "," back to ".": "0012,50" is written
    // "0012.50", zeros included.
    return text.replace(u',', u'.');
}

QString sqlText(const QVariant &value, int sqlType)
{
    const QString text = isNullValue(value) ? QString() : trimSpaces(valueText(value));
    // Empty after trimming: plain text gives null, the not-null type an empty literal, and a LIKE
    // pattern one that matches everything.
    if (text.isEmpty()) {
        switch (sqlType) {
        case SqlText:
            return QStringLiteral("null");
        case SqlTextNotNull:
            return QStringLiteral("''");
        default:
            return QStringLiteral("'%%'");
        }
    }
    if (sqlType == SqlLike) {
        // Spaces become wildcards before escaping, so the escape's own spaces stay intact.
        QString pattern = text;
        // Example: "ana silva" gives '%ana%silva%'.
        pattern.replace(u' ', u'%');
        return QStringLiteral("'%") + Trtf(pattern) + QStringLiteral("%'");
    }
    return u'\'' + Trtf(text) + u'\'';
}

} // namespace

QString SqlValue(const QVariant &value, int sqlType)
{
    try {
        switch (sqlType) {
        case SqlDate:
        case SqlDateTime:
            return sqlDate(value);
        case SqlNumber:
        case SqlNumber2:
            return sqlNumber(value);
        case SqlText:
        case SqlTextNotNull:
        case SqlLike:
            return sqlText(value, sqlType);
        default:
            // An unknown type code gives an empty string, not null.
            return {};
        }
    } catch (...) {
        return QStringLiteral("null");
    }
}

QString Trtf(const QString &text)
{
    static const Procedure kProcedure{QStringLiteral("modCode"), QStringLiteral("Trtf"), ReportRule::Filtered,
                                      ReportText::NumberAndDescription};
    QString result;
    guarded(kProcedure, [&] {
        QString escaped = text;
        // "O'Neil" becomes "O' + CHAR(39) + 'Neil", which inside the surrounding quotes joins back
        // into the original text.
        escaped.replace(u'\'', QLatin1String("' + CHAR(39) + '"));
        result = escaped;
    });
    return result;
}

QString ReplaceChar(const QVariant &value, const QString &find, const QString &replacement)
{
    // Only one character replaced by one: an empty or longer find or replacement gives an empty
    // string, not the text unchanged.
    if (find.size() != 1 || replacement.size() != 1)
        return {};
    return valueText(value).replace(find.at(0), replacement.at(0));
}

QString DecimalSeparator()
{
    // Only the first character of the locale's decimal point.
    return QLocale().decimalPoint().left(1);
}

} // namespace orvane
