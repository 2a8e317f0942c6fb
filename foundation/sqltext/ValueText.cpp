/*
 * Converts between variants, text and DecimalText, a sign with whole and fraction digit strings on
 * which rounding, shifting and printing work digit by digit. readDecimal is the one text parser;
 * doubles go through their shortest round-trip text and floats through seven significant digits.
 * valueText gives the plain text of any value (1/0 for booleans, dd-MM-yyyy dates), and dateValue
 * reads typed values or text into a UTC date-time kept as given, with 30 Dec 1899 as the date of a
 * bare time.
 */
#include "foundation/sqltext/ValueText.h"

#include "foundation/sqltext/SqlText.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace orvane {

namespace {

QString stripLeadingZeros(const QString &digits)
{
    qsizetype i = 0;
    while (i < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}

QString stripTrailingZeros(const QString &digits)
{
    qsizetype n = digits.size();
    while (n > 0 && digits.at(n - 1) == u'0')
        --n;
    return digits.left(n);
}

// Shortest digits that read back as the same double, without an exponent.
std::optional<DecimalText> fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Fixed notation with the shortest round-trip digits: 0.1 gives "0.1", and 1e-7 gives
    // "0.0000001", never an exponent.
    return readDecimal(QString::number(value, 'f', QLocale::FloatingPointShortest), u'.', QChar());
}

bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isDateType(int id)
{
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

QChar decimalChar()
{
    const QString d = DecimalSeparator();
    return d.isEmpty() ? QChar(u'.') : d.at(0);
}

int twoDigitYear(int yy)
{
    // The usual window for two-digit years: 00-29 this century, 30-99 the last.
    return yy < 30 ? 2000 + yy : 1900 + yy;
}

std::optional<QDate> parseDatePart(const QString &text)
{
    // Four-digit years are tried first; "d" and "M" take one or two digits, so "5-3-2024" is 5
    // March and "2024/3/5" is too.
    static const char *const kFourDigit[] = {"d-M-yyyy", "d/M/yyyy", "d.M.yyyy", "yyyy-M-d", "yyyy/M/d"};
    for (const char *format : kFourDigit) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    // Two-digit years only, with '-', '/' or '.' between parts, even mixed: "1/2.95" is 1 February
    // 1995.
    static const QRegularExpression kShort(QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2})$"));
    const auto m = kShort.match(text);
    if (m.hasMatch()) {
        const QDate d(twoDigitYear(m.captured(3).toInt()), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<QTime> parseTimePart(const QString &text)
{
    // Tried in order, with optional seconds and milliseconds; "9:5" reads as 09:05.
    for (const char *format : {"H:m", "H:m:s", "H:m:s.z"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

QDateTime plain(const QDate &date, const QTime &time)
{
    // UTC has no daylight-saving gaps or shifts, so every date and time read is kept as given, and
    // sqlDate's no-date checks, built the same way, compare equal.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

std::optional<DecimalText> readDecimal(const QString &text, QChar decimal, QChar group)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    DecimalText d;
    // Optional sign, which may be followed by spaces; then ASCII digits, with the group character
    // skipped once a digit has been seen; then one decimal character and its digits.
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        d.negative = t.at(i) == u'-';
        ++i;
        while (i < t.size() && t.at(i) == u' ')
            ++i;
    }
    QString whole;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128)
            whole += c;
        else if (!group.isNull() && c == group && !whole.isEmpty())
            continue;
        else
            break;
    }
    if (i < t.size() && t.at(i) == decimal) {
        for (++i; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i)
            d.fraction += t.at(i);
    }
    // Anything left over, or no digit at all, fails. With ',' and '.': "- 1.234,50" gives
    // negative, whole "1234", fraction "50"; ",5" and "5," read, while "," and "" do not.
    if (i != t.size() || (whole.isEmpty() && d.fraction.isEmpty()))
        return std::nullopt;
    // Leading zeros are dropped, so "007" has whole "7" and "0,5" has whole ""; the printers show
    // an empty whole as "0".
    d.whole = stripLeadingZeros(whole);
    return d;
}
std::optional<DecimalText> singleValue(double value)
{
    // Rounds to float, then keeps seven significant digits: 0.1 gives "0.1", and 16777217 becomes
    // the float 16777216 and then "16777220".
    const float f = float(value);
    if (!std::isfinite(f))
        return std::nullopt;
    QString t = QString::number(double(f), 'g', 7);
    // 'g' uses an exponent for large or tiny magnitudes, here "1.677722e+07"; reprinting in fixed
    // notation lets readDecimal read it.
    if (t.contains(u'e'))
        t = QString::number(t.toDouble(), 'f', QLocale::FloatingPointShortest);
    return readDecimal(t, u'.', QChar());
}
double DecimalText::toDouble() const
{
    const QString t = (negative ? QStringLiteral("-") : QString()) +
                      (whole.isEmpty() ? QStringLiteral("0") : whole) +
                      (fraction.isEmpty() ? QString() : QStringLiteral(".") + fraction);
    return t.toDouble();
}

bool DecimalText::isZero() const
{
    return stripLeadingZeros(whole).isEmpty() && stripTrailingZeros(fraction).isEmpty();
}

DecimalText DecimalText::rounded(int places) const
{
    // Rounds half away from zero on the digits, sign aside: -2.5 to 0 places gives -3. With no
    // more fraction digits than places, or a negative count, the value comes back unchanged.
    if (places < 0 || fraction.size() <= places)
        return *this;
    QString digits = whole + fraction.left(places);
    if (fraction.at(places) >= u'5') {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
        // A carry through all nines adds a digit: 9.96 to one place gives 10.0.
        if (i < 0)
            digits.prepend(u'1');
    }
    DecimalText r;
    r.negative = negative;
    r.whole = stripLeadingZeros(digits.left(digits.size() - places));
    r.fraction = digits.right(places);
    return r;
}

DecimalText DecimalText::shifted(int places) const
{
    DecimalText r;
    r.negative = negative;
    QString frac = fraction;
    // Moves the point right, padding with zeros: 0.5 shifted by 2 is whole "50" with an empty
    // fraction.
    if (frac.size() < places)
        frac += QString(places - frac.size(), u'0');
    r.whole = stripLeadingZeros(whole + frac.left(places));
    r.fraction = frac.mid(places);
    return r;
}

QString DecimalText::sqlText() const
{
    const QString frac = stripTrailingZeros(fraction);
    // Always '.', no grouping and no trailing fraction zeros; a zero never carries a minus, so a
    // negative "0.00" prints "0".
    return (negative && !isZero() ? QStringLiteral("-") : QString()) +
           (whole.isEmpty() ? QStringLiteral("0") : whole) +
           (frac.isEmpty() ? QString() : QStringLiteral(".") + frac);
}

bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

bool isEmptyValue(const QVariant &value)
{
    if (isNullValue(value))
        return true;
    // Besides null, only an empty string is empty; 0, false and spaces are not.
    return value.metaType().id() == QMetaType::QString && value.toString().isEmpty();
}

QString groupSeparator()
{
    return decimalChar() == u',' ? QStringLiteral(".") : QStringLiteral(",");
}

std::optional<DecimalText> decimalValue(const QVariant &value)
{
    if (isNullValue(value))
        return std::nullopt;
    const int id = value.metaType().id();
    // Typed values are read with '.' whatever the locale; only text follows the locale and may
    // hold its group character.
    if (id == QMetaType::Bool)
        return readDecimal(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"), u'.', QChar());
    if (isIntegerType(id))
        return readDecimal(value.toString(), u'.', QChar());
    if (id == QMetaType::Double)
        return fromDouble(value.toDouble());
    // A float keeps seven significant digits: 0.1f reads as 0.1, not as the longer expansion of
    // its double.
    if (id == QMetaType::Float)
        return singleValue(value.toDouble());
    if (isDateType(id))
        return std::nullopt;
    return readDecimal(value.toString(), decimalChar(), groupSeparator().at(0));
}

std::optional<double> numberValue(const QVariant &value)
{
    const auto d = decimalValue(value);
    if (!d)
        return std::nullopt;
    return d->toDouble();
}

bool isNumeric(const QVariant &value)
{
    return decimalValue(value).has_value();
}

QString numberText(const DecimalText &value)
{
    const QString frac = stripTrailingZeros(value.fraction);
    return (value.negative && !value.isZero() ? QStringLiteral("-") : QString()) +
           (value.whole.isEmpty() ? QStringLiteral("0") : value.whole) +
           (frac.isEmpty() ? QString() : QString(decimalChar()) + frac);
}

QString numberText(double value)
{
    const auto d = fromDouble(value);
    return d ? numberText(*d) : QString::number(value);
}

QString singleText(double value)
{
    const auto d = singleValue(value);
    return d ? numberText(*d) : QString::number(value);
}

double toSingle(double value)
{
    const auto d = singleValue(value);
    return d ? d->toDouble() : double(float(value));
}

QString valueText(const QVariant &value)
{
    if (isNullValue(value))
        return {};
    const int id = value.metaType().id();
    if (id == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (id == QMetaType::Double)
        return numberText(value.toDouble());
    if (id == QMetaType::Float)
        return singleText(value.toDouble());
    if (id == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    if (id == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (id == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // Midnight prints as the date alone, so a date held as a date-time reads like a QDate.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd-MM-yyyy"));
        return dt.date().toString(QStringLiteral("dd-MM-yyyy")) + u' ' +
               dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    return value.toString();
}

std::optional<QDateTime> dateValue(const QVariant &value)
{
    if (isNullValue(value))
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        // Date and time are kept as read; the zone or offset the value carried is dropped, not
        // converted.
        return plain(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            return std::nullopt;
        return plain(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        if (!value.toTime().isValid())
            return std::nullopt;
        // A bare time sits on 30 Dec 1899, which sqlDate turns into null only when the time is
        // midnight.
        return plain(QDate(1899, 12, 30), value.toTime());
    case QMetaType::QString:
        break;
    default:
        return std::nullopt;
    }

    const QString text = value.toString().trimmed();
    // Splits at the first run of whitespace or a 'T': "2024-03-05T14:30" and "5/3/2024 9:05" both
    // give a date and a time, and a third part fails the match.
    static const QRegularExpression kSplit(QStringLiteral("^(\\S+?)(?:(?:\\s+|T)(\\S+))?$"));
    const auto m = kSplit.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString first = m.captured(1);
    const QString second = m.captured(2);
    if (second.isEmpty() && first.contains(u':')) {
        const auto t = parseTimePart(first);
        if (!t)
            return std::nullopt;
        return plain(QDate(1899, 12, 30), *t);
    }
    const auto d = parseDatePart(first);
    if (!d)
        return std::nullopt;
    if (second.isEmpty())
        return plain(*d, QTime(0, 0));
    const auto t = parseTimePart(second);
    if (!t)
        return std::nullopt;
    return plain(*d, *t);
}

} // namespace orvane
