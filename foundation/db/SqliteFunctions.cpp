/*
 * Gives SQLite connections T-SQL meanings as scalar functions and a collation, so statements
 * written for the server run on the embedded database. Dates travel as "yyyy-MM-dd HH:mm:ss" text
 * and are handled as QDateTime values held in UTC, so clock changes never shift them. Each
 * function checks for nulls, converts its arguments through Qt types, and answers through
 * resultText or with the server's error message through resultError. registerTsqlFunctions
 * installs the whole table on one connection, overriding SQLite's own upper, lower, substr, instr
 * and like there, and adds the ICU-based collation.
 */
#include "foundation/db/SqliteFunctions.h"

#include "foundation/db/DigitText.h"
#include "foundation/platform/Cp1252.h"
#include "foundation/services/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <limits>
// Built into a loadable extension too: there every call goes through the table of
// functions of the SQLite that loaded it, which may not be the one we link.
#ifdef ORVANE_SQLITE_EXTENSION
#include <sqlite3ext.h>
// Declares the extern API-table pointer that the extension's entry point fills in, so the
// sqlite3_* calls below go through it.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

namespace orvane {

namespace {

// Every date result is written in this form, and parseStoredText reads it without a regular
// expression.
const QString kStoredFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString textArg(sqlite3_value *v)
{
    // SQLite turns a number argument into text here; the byte count is asked only afterwards, so
    // it counts that UTF-8 form, and a null pointer gives an empty QString.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone once this returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// A T-SQL datetime has no zone: stored times are wall-clock times, read and moved as written.
// Held as UTC, which no change of clock skips or repeats.
QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

// The stored form "yyyy-MM-dd HH:mm:ss" without the pattern matcher: date functions run
// on every row of a list. An invalid result sends the text to the general reader.
QDateTime parseStoredText(const QString &s)
{
    if (s.size() != 19 || s.at(4) != u'-' || s.at(7) != u'-' || s.at(10) != u' ' || s.at(13) != u':' ||
        s.at(16) != u':')
        return {};
    const int year = digitsAt(s, 0, 4);
    const int month = digitsAt(s, 5, 2);
    const int day = digitsAt(s, 8, 2);
    const int hour = digitsAt(s, 11, 2);
    const int minute = digitsAt(s, 14, 2);
    const int second = digitsAt(s, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return {};
    const QDate date(year, month, day);
    // QDate rejects texts such as 2026-02-30 and QTime rejects hour 24, so those fall through to
    // the patterns, which check the same way.
    if (!date.isValid() || !QTime::isValid(hour, minute, second))
        return {};
    return wallClock(date, QTime(hour, minute, second));
}

// Reads the date texts the program writes and the server would accept for style 102:
// "2026-3-5", "2026.03.05 7:04", "2026-03-05 07:04:09.123", "20260305".
QDateTime parseDateText(const QString &text)
{
    if (const QDateTime stored = parseStoredText(text); stored.isValid())
        return stored;
    // Compiled once. Groups 1 to 3 are year, month and day; 4 to 6 are an optional hour, minute
    // and second; 7 keeps up to three fraction digits and drops the rest.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})[-./](\d{1,2})[-./](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3})\d*)?)?)?\s*$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^\s*(\d{4})(\d{2})(\d{2})\s*$)"));
    QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    // lastCapturedIndex shows how far the optional groups matched: "2026-3-5 7:04" stops at 5, so
    // seconds and milliseconds are 0, and a fraction "5" is padded to "500" milliseconds.
    const int ms = m.lastCapturedIndex() >= 7 ? m.captured(7).leftJustified(3, QLatin1Char('0')).toInt() : 0;
    const QTime time(m.lastCapturedIndex() >= 4 ? m.captured(4).toInt() : 0,
                     m.lastCapturedIndex() >= 5 ? m.captured(5).toInt() : 0,
                     m.lastCapturedIndex() >= 6 ? m.captured(6).toInt() : 0, ms);
    if (!time.isValid())
        return {};
    return wallClock(date, time);
}

QString storedText(const QDateTime &dt)
{
    // Milliseconds are dropped: 07:04:09.500 is written as 07:04:09.
    return dt.toString(kStoredFormat);
}

// The value of a date argument: stored text, or a day number as the server counts them
// (days since 1900-01-01) when a number reaches a date function.
QDateTime dateArg(sqlite3_value *v, bool *ok)
{
    *ok = true;
    // Fractions count as parts of a day: 1.5 is 1900-01-02 12:00, and the result is rounded to
    // whole milliseconds, so a third of a day gives exactly 08:00.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double days = sqlite3_value_double(v);
        return wallClock(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qint64(std::llround(days * 86400000.0)));
    }
    default: {
        // Null and blob arguments are read as text too; callers reject nulls before calling this.
        const QDateTime dt = parseDateText(textArg(v));
        *ok = dt.isValid();
        return dt;
    }
    }
}

const QString kDateConversionFailed =
    QStringLiteral("Conversion failed when converting date and/or time from character string.");

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, storedText(clock().now()));
}

// Normalises any accepted date text or day number to the stored form: "2026.3.5" gives "2026-03-05
// 00:00:00".
void fnDateTime(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ok = false;
    const QDateTime dt = dateArg(argv[0], &ok);
    if (!ok) {
        resultError(ctx, kDateConversionFailed);
        return;
    }
    resultText(ctx, storedText(dt));
}

// Field 0, 1 and 2 select year, month and day; the choice is fixed by the template argument.
template <int Field> void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ok = false;
    const QDateTime dt = dateArg(argv[0], &ok);
    if (!ok) {
        resultError(ctx, kDateConversionFailed);
        return;
    }
    const QDate d = dt.date();
    sqlite3_result_int(ctx, Field == 0 ? d.year() : Field == 1 ? d.month() : d.day());
}

// Number in a text, as the server converts a varchar operand of "+" next to a number.
bool numberFromText(const QString &text, sqlite3_int64 *integer, double *real, bool *isInteger)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // An integer is tried first, so "12" stays an integer while "12.5" and "1e3" become reals; a
    // result that is not finite fails.
    const qlonglong i = t.toLongLong(&ok);
    if (ok) {
        *integer = i;
        *isInteger = true;
        return true;
    }
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d)) {
        *real = d;
        *isInteger = false;
        return true;
    }
    return false;
}

bool isNumeric(int type)
{
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

void addNumbers(sqlite3_context *ctx, bool aInt, sqlite3_int64 ai, double ad, bool bInt, sqlite3_int64 bi,
                double bd)
{
    if (aInt && bInt) {
        sqlite3_int64 sum = 0;
        const auto int32 = [](sqlite3_int64 v) { return v >= -2147483648LL && v <= 2147483647LL; };
        // Two int operands must give an int, as the server's int does; otherwise only 64-bit
        // overflow fails: 2147483647 + 1 errors, while 3000000000 + 1 gives 3000000001.
        if (__builtin_add_overflow(ai, bi, &sum) || (int32(ai) && int32(bi) && !int32(sum))) {
            resultError(ctx,
                        QStringLiteral("Arithmetic overflow error converting expression to data type int."));
            return;
        }
        sqlite3_result_int64(ctx, sum);
        return;
    }
    // A real on either side makes the sum real.
    sqlite3_result_double(ctx, (aInt ? double(ai) : ad) + (bInt ? double(bi) : bd));
}

// T-SQL "+": numbers add, texts join, a null gives null. A text beside a number is
// converted as the server does: a date text moves by that many days, a numeric text adds,
// anything else is a conversion error.
void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0];
    sqlite3_value *b = argv[1];
    const int ta = sqlite3_value_type(a);
    const int tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(ta) && isNumeric(tb)) {
        addNumbers(ctx, ta == SQLITE_INTEGER, sqlite3_value_int64(a), sqlite3_value_double(a),
                   tb == SQLITE_INTEGER, sqlite3_value_int64(b), sqlite3_value_double(b));
        return;
    }
    if (!isNumeric(ta) && !isNumeric(tb)) {
        // Two non-numbers join as text; a blob is read through its bytes as UTF-8.
        resultText(ctx, textArg(a) + textArg(b));
        return;
    }
    // Exactly one side is numeric here; text == a below puts the operands back in their original
    // order.
    sqlite3_value *text = isNumeric(ta) ? b : a;
    sqlite3_value *number = isNumeric(ta) ? a : b;
    const QString s = textArg(text);
    const QDateTime date = parseDateText(s);
    // Only the dashed form counts as a date here: "20260305" + 1 is a number to the server.
    if (date.isValid() && s.contains(QLatin1Char('-'))) {
        const double days = sqlite3_value_double(number);
        // For example, '2026-03-05' + 1.5 gives "2026-03-06 12:00:00".
        resultText(ctx, storedText(date.addMSecs(qint64(std::llround(days * 86400000.0)))));
        return;
    }
    sqlite3_int64 ti = 0;
    double td = 0;
    bool tInt = false;
    // A text that is neither a date nor a number is reported with the number's type: int for an
    // integer, float otherwise.
    if (!numberFromText(s, &ti, &td, &tInt)) {
        resultError(
            ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                     .arg(s, sqlite3_value_type(number) == SQLITE_INTEGER ? QStringLiteral("int")
                                                                          : QStringLiteral("float")));
        return;
    }
    const bool nInt = sqlite3_value_type(number) == SQLITE_INTEGER;
    if (text == a)
        addNumbers(ctx, tInt, ti, td, nInt, sqlite3_value_int64(number), sqlite3_value_double(number));
    else
        addNumbers(ctx, nInt, sqlite3_value_int64(number), sqlite3_value_double(number), tInt, ti, td);
}

enum class DatePart { Year, Quarter, Month, DayOfYear, Day, Week, Hour, Minute, Second, Unknown };

DatePart datePart(const QString &name)
{
    // Names and abbreviations are compared trimmed and in lower case; anything else is Unknown,
    // which DATEDIFF and DATEADD report as an error.
    const QString p = name.trimmed().toLower();
    if (p == QLatin1String("year") || p == QLatin1String("yy") || p == QLatin1String("yyyy"))
        return DatePart::Year;
    if (p == QLatin1String("quarter") || p == QLatin1String("qq") || p == QLatin1String("q"))
        return DatePart::Quarter;
    if (p == QLatin1String("month") || p == QLatin1String("mm") || p == QLatin1String("m"))
        return DatePart::Month;
    if (p == QLatin1String("dayofyear") || p == QLatin1String("dy") || p == QLatin1String("y"))
        return DatePart::DayOfYear;
    if (p == QLatin1String("day") || p == QLatin1String("dd") || p == QLatin1String("d"))
        return DatePart::Day;
    if (p == QLatin1String("week") || p == QLatin1String("wk") || p == QLatin1String("ww"))
        return DatePart::Week;
    if (p == QLatin1String("hour") || p == QLatin1String("hh"))
        return DatePart::Hour;
    if (p == QLatin1String("minute") || p == QLatin1String("mi") || p == QLatin1String("n"))
        return DatePart::Minute;
    if (p == QLatin1String("second") || p == QLatin1String("ss") || p == QLatin1String("s"))
        return DatePart::Second;
    return DatePart::Unknown;
}

// Days from 1900-01-01 to the Sunday that starts the date's week (the server's default
// first day of the week), so whole-week boundaries can be counted.
qint64 weekIndex(const QDate &d)
{
    const qint64 days = QDate(1900, 1, 1).daysTo(d);
    // Turning Sunday into 0 and Monday to Saturday into 1 to 6 gives the number of days back to
    // the week's Sunday.
    const int sinceSunday = d.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    return (days - sinceSunday) / 7;
}

const QString kDateDiffOverflow = QStringLiteral(
    "The datediff function resulted in an overflow. The number of dateparts separating two date/time "
    "instances is too large. Try to use datediff with a less precise datepart.");

// DATEDIFF counts boundaries crossed, not elapsed time: Dec 31 to Jan 1 is one year.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A null datepart is not checked here: it reads as an empty text and is reported as an
    // unrecognized option.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const DatePart part = datePart(textArg(argv[0]));
    bool ok1 = false;
    bool ok2 = false;
    const QDateTime a = dateArg(argv[1], &ok1);
    const QDateTime b = dateArg(argv[2], &ok2);
    if (!ok1 || !ok2) {
        resultError(ctx, kDateConversionFailed);
        return;
    }
    const QDate da = a.date();
    const QDate db = b.date();
    const auto secsOf = [](const QDateTime &t) {
        // Whole seconds since 1900-01-01, with milliseconds dropped, so integer division counts
        // hour and minute boundaries.
        return QDate(1900, 1, 1).daysTo(t.date()) * 86400 + t.time().msecsSinceStartOfDay() / 1000;
    };
    qint64 r = 0;
    switch (part) {
    case DatePart::Year:
        // Only the year fields count: 2025-12-31 to 2026-01-01 gives 1, and 2026-01-01 to
        // 2026-12-31 gives 0.
        r = db.year() - da.year();
        break;
    case DatePart::Quarter:
        // Quarters are counted as year * 4 + 0..3: 2026-03-31 to 2026-04-01 goes from quarter 0 to
        // quarter 1, so the result is 1.
        r = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
        break;
    case DatePart::Month:
        r = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
        break;
    case DatePart::DayOfYear:
    case DatePart::Day:
        r = da.daysTo(db);
        break;
    case DatePart::Week:
        r = weekIndex(db) - weekIndex(da);
        break;
    case DatePart::Hour:
        // For example, 10:59:59 to 11:00:00 crosses one hour boundary and gives 1.
        r = secsOf(b) / 3600 - secsOf(a) / 3600;
        break;
    case DatePart::Minute:
        r = secsOf(b) / 60 - secsOf(a) / 60;
        break;
    case DatePart::Second:
        r = secsOf(b) - secsOf(a);
        break;
    case DatePart::Unknown:
        resultError(ctx, QStringLiteral("'%1' is not a recognized datediff option.").arg(textArg(argv[0])));
        return;
    }
    // DATEDIFF answers an int: seconds across 68 years already leave it.
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max()) {
        resultError(ctx, kDateDiffOverflow);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const DatePart part = datePart(textArg(argv[0]));
    // Read as a 64-bit integer, so 1.9 becomes 1 and a text count is converted by SQLite's own
    // rules.
    const qint64 n = sqlite3_value_int64(argv[1]);
    bool ok = false;
    const QDateTime d = dateArg(argv[2], &ok);
    if (!ok) {
        resultError(ctx, kDateConversionFailed);
        return;
    }
    QDateTime r;
    switch (part) {
    case DatePart::Year:
        // addYears and addMonths clamp to the month's last day: 2024-02-29 plus one year gives
        // 2025-02-28.
        r = d.addYears(int(n));
        break;
    case DatePart::Quarter:
        r = d.addMonths(int(n * 3));
        break;
    case DatePart::Month:
        r = d.addMonths(int(n));
        break;
    case DatePart::DayOfYear:
    case DatePart::Day:
        r = d.addDays(n);
        break;
    case DatePart::Week:
        r = d.addDays(n * 7);
        break;
    case DatePart::Hour:
        r = d.addSecs(n * 3600);
        break;
    case DatePart::Minute:
        r = d.addSecs(n * 60);
        break;
    case DatePart::Second:
        r = d.addSecs(n);
        break;
    case DatePart::Unknown:
        resultError(ctx, QStringLiteral("'%1' is not a recognized dateadd option.").arg(textArg(argv[0])));
        return;
    }
    // The server's dates run from 1753 to 9999; an int part beyond its range overflows too.
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max() || !r.isValid() ||
        r.date() < QDate(1753, 1, 1) || r.date() > QDate(9999, 12, 31)) {
        // n is range-checked after the switch, so an int(n) cast above that wrapped still ends in
        // this error.
        resultError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    resultText(ctx, storedText(r));
}

// LEN ignores trailing spaces.
void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = textArg(argv[0]);
    // Counted in code points once trailing spaces are gone: "ab  " gives 2, and a character
    // outside the BMP counts once, not as its two UTF-16 units.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    sqlite3_result_int64(ctx, s.left(n).toUcs4().size());
}

// ---------------------------------------------------------------------------------------------
// Conversions with the server's meaning.

const QString kIntOverflow =
    QStringLiteral("Arithmetic overflow error converting expression to data type int.");

bool fitsInt32(sqlite3_int64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// An operand of arithmetic: a number, or a text the server would convert to one.
struct Operand {
    // null marks an SQL NULL; isInt says whether i or d holds the value.
    bool null = false;
    bool isInt = false;
    sqlite3_int64 i = 0;
    double d = 0;
};

bool operandOf(sqlite3_context *ctx, sqlite3_value *v, Operand *o)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        o->null = true;
        return true;
    case SQLITE_INTEGER:
        o->isInt = true;
        o->i = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT:
        o->d = sqlite3_value_double(v);
        return true;
    default: {
        const QString s = textArg(v);
        // A text that is not a number reports the error here and returns false, so the caller only
        // has to return; the quoted text is cut to 60 characters.
        if (numberFromText(s, &o->i, &o->d, &o->isInt))
            return true;
        resultError(
            ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                     .arg(s.left(60)));
        return false;
    }
    }
}

// Whole numbers follow the server's int: two ints whose result leaves its range overflow,
// as does anything beyond 64 bits, where SQLite would carry on with an inexact real.
template <char Op> void fnArith(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Operand a, b;
    if (!operandOf(ctx, argv[0], &a) || !operandOf(ctx, argv[1], &b))
        return;
    if (a.null || b.null) {
        sqlite3_result_null(ctx);
        return;
    }
    // Zero divisors are caught before any arithmetic, for ints and reals alike: 5 / 0.0 errors
    // instead of giving infinity.
    if ((Op == '/' || Op == '%') && (b.isInt ? b.i == 0 : b.d == 0.0)) {
        resultError(ctx, QStringLiteral("Divide by zero error encountered."));
        return;
    }
    if (a.isInt && b.isInt) {
        sqlite3_int64 r = 0;
        bool overflow = false;
        switch (Op) {
        case '+':
            overflow = __builtin_add_overflow(a.i, b.i, &r);
            break;
        case '-':
            overflow = __builtin_sub_overflow(a.i, b.i, &r);
            break;
        case '*':
            overflow = __builtin_mul_overflow(a.i, b.i, &r);
            break;
        case '/':
            // The minimum 64-bit value divided by -1 is the only quotient that does not fit in 64
            // bits.
            overflow = a.i == std::numeric_limits<sqlite3_int64>::min() && b.i == -1;
            r = overflow ? 0 : a.i / b.i;
            break;
        case '%':
            // Anything modulo -1 is 0, and the minimum 64-bit value % -1 is undefined in C++, so
            // the result is set directly.
            r = b.i == -1 ? 0 : a.i % b.i;
            break;
        }
        // For example, 2147483647 * 2 is an int overflow, while 3000000000 * 2, already beyond
        // int, gives 6000000000.
        if (overflow || (fitsInt32(a.i) && fitsInt32(b.i) && !fitsInt32(r))) {
            resultError(ctx, kIntOverflow);
            return;
        }
        sqlite3_result_int64(ctx, r);
        return;
    }
    const double x = a.isInt ? double(a.i) : a.d;
    const double y = b.isInt ? double(b.i) : b.d;
    double r = 0;
    switch (Op) {
    case '+':
        r = x + y;
        break;
    case '-':
        r = x - y;
        break;
    case '*':
        r = x * y;
        break;
    case '/':
        r = x / y;
        break;
    case '%':
        r = std::fmod(x, y);
        break;
    }
    // An infinite or NaN result is an overflow error: 1e308 * 10 fails.
    if (!std::isfinite(r)) {
        resultError(ctx,
                    QStringLiteral("Arithmetic overflow error converting expression to data type float."));
        return;
    }
    sqlite3_result_double(ctx, r);
}

// CAST/CONVERT to a whole-number type: a text must hold a whole number; a real is cut
// toward zero; the type's range holds.
void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Any type name other than bigint, smallint, tinyint and bit keeps the int range; bit maps
    // every nonzero value to 1 without a range check.
    const QString type = textArg(argv[1]);
    qint64 lo = std::numeric_limits<qint32>::min();
    qint64 hi = std::numeric_limits<qint32>::max();
    if (type == QLatin1String("bigint")) {
        lo = std::numeric_limits<qint64>::min();
        hi = std::numeric_limits<qint64>::max();
    } else if (type == QLatin1String("smallint")) {
        lo = -32768;
        hi = 32767;
    } else if (type == QLatin1String("tinyint")) {
        lo = 0;
        hi = 255;
    }
    const bool bit = type == QLatin1String("bit");
    sqlite3_int64 v = 0;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        v = sqlite3_value_int64(argv[0]);
        break;
    case SQLITE_FLOAT: {
        // Cut toward zero: 2.9 gives 2, and -2.9 gives -2.
        const double d = std::trunc(sqlite3_value_double(argv[0]));
        if (!bit && (!std::isfinite(d) || d < double(lo) || d > double(hi))) {
            resultError(
                ctx,
                QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(type));
            return;
        }
        v = bit ? (d != 0.0) : sqlite3_int64(d);
        break;
    }
    default: {
        const QString s = textArg(argv[0]).trimmed();
        bool ok = false;
        // A text must hold a whole number, so "2.5" fails even though the real 2.5 would be cut to
        // 2; for bit, "true" and "false" are accepted in any case.
        v = s.toLongLong(&ok);
        if (!ok && bit) {
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                v = 1;
                ok = true;
            } else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                v = 0;
                ok = true;
            }
        }
        if (!ok) {
            resultError(ctx, QStringLiteral(
                                 "Conversion failed when converting the varchar value '%1' to data type %2.")
                                 .arg(s.left(60), type));
            return;
        }
    }
    }
    if (bit) {
        sqlite3_result_int(ctx, v != 0);
        return;
    }
    // Integer input is checked only here: CAST(300 AS tinyint) errors, and CAST(255 AS tinyint)
    // gives 255.
    if (v < lo || v > hi) {
        resultError(
            ctx,
            QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(type));
        return;
    }
    sqlite3_result_int64(ctx, v);
}

// CAST/CONVERT to float (scale -1) or to a decimal type of that scale.
void fnNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A scale of -1 means float; at scale 0 the result comes back as an integer when it fits, so
    // 2.5 cast to decimal(10,0) yields 3.
    const int scale = sqlite3_value_int(argv[1]);
    double d = 0;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        // An integer at scale 0 passes through unchanged and keeps digits a double would lose.
        if (scale == 0) {
            sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
            return;
        }
        d = double(sqlite3_value_int64(argv[0]));
        break;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(argv[0]);
        break;
    default: {
        const QString s = textArg(argv[0]).trimmed();
        bool ok = false;
        d = s.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            resultError(ctx, QStringLiteral("Error converting data type varchar to %1.")
                                 .arg(scale < 0 ? QStringLiteral("float") : QStringLiteral("numeric")));
            return;
        }
    }
    }
    if (scale >= 0) {
        // Half away from zero, as the server rounds its exact decimals: 2.345 is a hair
        // below its binary neighbour, which must not decide.
        const double f = std::pow(10.0, scale);
        const double scaled = d * f;
        const double whole = std::trunc(scaled);
        // The distance past the whole number, taken as an absolute value so negative numbers pass
        // the same test.
        const double part = std::abs(scaled - whole);
        double rounded = std::round(scaled);
        // 2.345 at scale 2 scales to 234.49999999999997; round() would give 234, but the part lies
        // within the tolerance of one half, so the step away from zero gives 235 and the result
        // 2.35.
        if (std::abs(part - 0.5) < 1e-7 * std::max(1.0, std::abs(scaled)))
            rounded = whole + (scaled < 0 ? -1 : 1);
        d = rounded / f;
        // Past about 9.2e18 a scale-0 result stays a real, since it no longer fits a 64-bit
        // integer.
        if (scale == 0 && std::abs(d) < 9.2e18) {
            sqlite3_result_int64(ctx, sqlite3_int64(d));
            return;
        }
    }
    sqlite3_result_double(ctx, d);
}

// CHAR(n) in the server's code page and NCHAR(n) in Unicode; null outside their range.
void fnChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    const bool unicode = sqlite3_value_int(argv[1]) != 0;
    if (code < 0 || code > (unicode ? 0xFFFF : 0xFF)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Codes below 128 map directly; 128 to 255 are decoded by fromCp1252 as a single byte.
    resultText(ctx, unicode || code < 0x80 ? QString(QChar(char16_t(code)))
                                           : fromCp1252(QByteArray(1, char(code))));
}

// Without a connection that follows its statements: the last row inserted, null before any.
void fnIdentity(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The rowid of the last successful INSERT on this connection handle; SQLite reports 0 before
    // any insert, and that becomes null.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(sqlite3_context_db_handle(ctx));
    if (id == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, id);
}

void fnTranCount(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Autocommit off means a transaction is open; nesting is not tracked, so the count is only 0
    // or 1.
    sqlite3_result_int(ctx, sqlite3_get_autocommit(sqlite3_context_db_handle(ctx)) ? 0 : 1);
}

// ---------------------------------------------------------------------------------------------
// Dates between texts and the server's styles.

const QString kDateRange = QStringLiteral(
    "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");

bool inServerRange(const QDateTime &dt)
{
    return dt.isValid() && dt.date() >= QDate(1753, 1, 1) && dt.date() <= QDate(9999, 12, 31);
}

// Day-first and month-first texts of styles 101 and 103-105.
QDateTime parseStyled(const QString &text, int style)
{
    // Groups 1 and 2 are day and month in either order, 3 is the four-digit year, and the time
    // part matches the one parseDateText reads.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,2})[-./](\d{1,2})[-./](\d{4})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3})\d*)?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const int first = m.captured(1).toInt();
    const int second = m.captured(2).toInt();
    // Style 101 reads "03/05/2026" as March 5; styles 103 to 105 read it as May 3, whatever the
    // separator.
    const QDate date = style == 101 ? QDate(m.captured(3).toInt(), first, second)
                                    : QDate(m.captured(3).toInt(), second, first);
    const QTime time(m.captured(4).isEmpty() ? 0 : m.captured(4).toInt(),
                     m.captured(5).isEmpty() ? 0 : m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(),
                     m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, QLatin1Char('0')).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return wallClock(date, time);
}

void fnDateTimeStyled(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int style = sqlite3_value_int(argv[1]);
    bool ok = false;
    QDateTime dt;
    // Only texts in these styles use parseStyled; other styles and numbers use the general reader,
    // whose ok flag is not needed because validity is checked below.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && (style == 101 || (style >= 103 && style <= 105)))
        dt = parseStyled(textArg(argv[0]), style);
    else
        dt = dateArg(argv[0], &ok);
    if (!dt.isValid()) {
        resultError(ctx, kDateConversionFailed);
        return;
    }
    // A date outside 1753 to 9999 gets the server's out-of-range message instead of the conversion
    // one.
    if (!inServerRange(dt)) {
        resultError(ctx, kDateRange);
        return;
    }
    resultText(ctx, storedText(dt));
}

void fnDateOnly(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ok = false;
    const QDateTime dt = dateArg(argv[0], &ok);
    if (!ok) {
        resultError(ctx, kDateConversionFailed);
        return;
    }
    // Keeps the day and sets the time to midnight: "2026-03-05 17:30:00" gives "2026-03-05
    // 00:00:00".
    resultText(ctx, storedText(wallClock(dt.date(), QTime(0, 0))));
}

QString pad2(int v, QChar fill = QLatin1Char('0'))
{
    return QString::number(v).rightJustified(2, fill);
}

// A date as the server writes it in a CONVERT style (0: "May 12 2019 10:00AM").
void fnDateText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ok = false;
    const QDateTime dt = dateArg(argv[0], &ok);
    if (!ok) {
        resultError(ctx, kDateConversionFailed);
        return;
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Years below 1000 are padded to four digits, and milliseconds below to three, so 5 ms prints
    // as "005".
    const QString yyyy = QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
    const QString hms =
        pad2(t.hour()) + QLatin1Char(':') + pad2(t.minute()) + QLatin1Char(':') + pad2(t.second());
    const QString ms = QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString out;
    // Any style not listed falls to the default, the style 0 form.
    switch (sqlite3_value_int(argv[1])) {
    case 101:
        out = pad2(d.month()) + QLatin1Char('/') + pad2(d.day()) + QLatin1Char('/') + yyyy;
        break;
    case 102:
        out = yyyy + QLatin1Char('.') + pad2(d.month()) + QLatin1Char('.') + pad2(d.day());
        break;
    case 103:
        out = pad2(d.day()) + QLatin1Char('/') + pad2(d.month()) + QLatin1Char('/') + yyyy;
        break;
    case 104:
        out = pad2(d.day()) + QLatin1Char('.') + pad2(d.month()) + QLatin1Char('.') + yyyy;
        break;
    case 105:
        out = pad2(d.day()) + QLatin1Char('-') + pad2(d.month()) + QLatin1Char('-') + yyyy;
        break;
    case 108:
        out = hms;
        break;
    case 111:
        out = yyyy + QLatin1Char('/') + pad2(d.month()) + QLatin1Char('/') + pad2(d.day());
        break;
    case 112:
        out = yyyy + pad2(d.month()) + pad2(d.day());
        break;
    case 120:
        out = storedText(dt);
        break;
    case 121:
        out = storedText(dt) + QLatin1Char('.') + ms;
        break;
    case 126:
        // Style 126 adds milliseconds only when they are not zero: 07:04:09 stays bare, and
        // 07:04:09.120 gets ".120".
        out = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
              (t.msec() ? QLatin1Char('.') + ms : QString());
        break;
    default: {
        // Twelve-hour clock: hour 0 shows as 12 AM, and day and hour are padded with a space, so
        // 2026-03-05 19:04 becomes "Mar  5 2026  7:04PM".
        const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        out = QLatin1String(months[d.month() - 1]) + QLatin1Char(' ') + pad2(d.day(), QLatin1Char(' ')) +
              QLatin1Char(' ') + yyyy + QLatin1Char(' ') + pad2(h12, QLatin1Char(' ')) + QLatin1Char(':') +
              pad2(t.minute()) + (t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    }
    resultText(ctx, out);
}

// ---------------------------------------------------------------------------------------------
// Texts as the server's collation compares them, by the same library and rules: ICU's root
// order at secondary strength (case-insensitive, accent-sensitive), trailing blanks ignored.

// The locale the server's collation is created with, so both back ends order alike.
constexpr const char *kCollationLocale = "und-u-ks-level2";

// One collator for the process: ICU allows concurrent comparisons on it.
UCollator *tsqlCollator()
{
    // Opened once by the static initializer; a failure leaves null cached, so every later
    // registration fails without a retry.
    static UCollator *const collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open(kCollationLocale, &status);
        if (U_FAILURE(status)) {
            ucol_close(c);
            return static_cast<UCollator *>(nullptr);
        }
        return c;
    }();
    return collator;
}

int trimmedLength(const char *s, int n)
{
    // Drops ASCII spaces by byte count, which works on UTF-8 because the space byte never occurs
    // inside a multi-byte sequence.
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

int collateTsql(void *, int na, const void *pa, int nb, const void *pb)
{
    const auto *a = static_cast<const char *>(pa);
    const auto *b = static_cast<const char *>(pb);
    UErrorCode status = U_ZERO_ERROR;
    // 'a ' and 'A' compare equal, because trailing spaces go and secondary strength ignores case,
    // while 'e' and 'é' still differ.
    const UCollationResult r =
        ucol_strcollUTF8(tsqlCollator(), a, trimmedLength(a, na), b, trimmedLength(b, nb), &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

const UChar *uchars(const QString &s)
{
    // UChar and QChar are both 16-bit UTF-16 units, so the buffer is passed as it is.
    return reinterpret_cast<const UChar *>(s.utf16());
}

// Full case mapping of the root locale, as the server maps texts of its ICU collation.
template <bool Upper> QString mapCase(const QString &s)
{
    // The first try uses a buffer of the input's size; when full case mapping lengthens the text,
    // as "ß" upper-cased to "SS", ICU reports the length it needs and the second try uses it.
    QString out(s.size(), Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        auto *dest = reinterpret_cast<UChar *>(out.data());
        const int n = Upper ? u_strToUpper(dest, int(out.size()), uchars(s), int(s.size()), "", &status)
                            : u_strToLower(dest, int(out.size()), uchars(s), int(s.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(n);
            continue;
        }
        // On any other ICU failure the text comes back unmapped.
        if (U_FAILURE(status))
            return s;
        out.resize(n);
        return out;
    }
    return s;
}

template <bool Upper> void fnCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, mapCase<Upper>(textArg(argv[0])));
}

// SUBSTRING(x, start, length): the part of positions start .. start + length - 1 that lies
// in the text, so a start below one shortens the result (SQLite would count from the end).
void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int k = 0; k < 3; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // For example, SUBSTRING('abcdef', -1, 4) covers positions -1 to 2 and yields "ab";
    // SUBSTRING('abc', 2, 10) yields "bc".
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    const sqlite3_int64 length = sqlite3_value_int64(argv[2]);
    if (length < 0) {
        resultError(ctx, QStringLiteral("Invalid length parameter passed to the substring function."));
        return;
    }
    // Positions count code points, not UTF-16 units.
    const QList<uint> chars = textArg(argv[0]).toUcs4();
    const sqlite3_int64 first = std::max<sqlite3_int64>(start, 1);
    // In 128 bits: a start below zero and a length near the largest number must not overflow.
    const sqlite3_int64 last =
        sqlite3_int64(std::min<__int128>(chars.size(), __int128(start) + __int128(length) - 1));
    if (last < first) {
        resultText(ctx, QString());
        return;
    }
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()) + first - 1,
                                      qsizetype(last - first + 1)));
}

// CHARINDEX(needle, text) arrives as instr(text, needle): the first position, in letters,
// where the needle stands in the text with case ignored; 0 when absent or empty.
void fnCharIndex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Both sides are lowered with full case mapping, and the UTF-16 offset found becomes a count
    // of code points plus one: 'x' in a text of one non-BMP character then 'x' gives 2.
    const QString text = mapCase<false>(textArg(argv[0]));
    const QString needle = mapCase<false>(textArg(argv[1]));
    const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle);
    sqlite3_result_int64(ctx, at < 0 ? 0 : QStringView(text).left(at).toUcs4().size() + 1);
}

// One letter with its case mapped away, as the server lowers both sides of a pattern match.
char16_t foldChar(QChar c)
{
    // Surrogate halves are compared unchanged; only a character held in a single UTF-16 unit is
    // lowered, one unit to one unit.
    return c.isSurrogate() ? c.unicode() : char16_t(u_tolower(c.unicode()));
}

// T-SQL LIKE: % and _, [set], [a-z] and [^set], case-insensitive beyond ASCII and
// accent-sensitive, as the collation compares.
bool likeMatch(const QString &p, qsizetype pi, const QString &s, qsizetype si, QChar escape, int &budget)
{
    while (pi < p.size()) {
        // Every step spends one unit of the budget shared across the recursion; once it runs out
        // the match answers false, and fnLike turns that into an error.
        if (--budget < 0)
            return false;
        const QChar c = p.at(pi);
        // The escape makes the next pattern character literal, compared with case folded; an
        // escape at the end of the pattern matches nothing.
        if (!escape.isNull() && c == escape) {
            if (pi + 1 >= p.size() || si >= s.size() || foldChar(p.at(pi + 1)) != foldChar(s.at(si)))
                return false;
            pi += 2;
            ++si;
            continue;
        }
        if (c == u'%') {
            // A run of % acts as one and a trailing % matches the rest; otherwise every split
            // point of the text, its end included, is tried recursively, and this backtracking is
            // what the budget bounds.
            while (pi < p.size() && p.at(pi) == u'%')
                ++pi;
            if (pi == p.size())
                return true;
            for (qsizetype k = si; k <= s.size(); ++k)
                if (likeMatch(p, pi, s, k, escape, budget))
                    return true;
            return false;
        }
        if (si >= s.size())
            return false;
        if (c == u'_') {
            ++pi;
            ++si;
            continue;
        }
        if (c == u'[') {
            // The search for ']' starts at pi + 2, so a ']' right after '[' is a member: "[]a]"
            // holds ']' and 'a'; with no ']' at all, the '[' is compared as a plain character
            // below.
            const qsizetype close = p.indexOf(u']', pi + 2);
            if (close > 0) {
                qsizetype k = pi + 1;
                const bool negate = p.at(k) == u'^';
                if (negate)
                    ++k;
                const char16_t x = foldChar(s.at(si));
                bool hit = false;
                for (; k < close; ++k) {
                    // A range compares folded UTF-16 units; a '-' first or last in the set is a
                    // plain member, so "[a-]" holds 'a' and '-'.
                    if (k + 2 < close && p.at(k + 1) == u'-') {
                        const char16_t lo = foldChar(p.at(k));
                        const char16_t hi = foldChar(p.at(k + 2));
                        hit = hit || (x >= lo && x <= hi);
                        k += 2;
                    } else {
                        hit = hit || x == foldChar(p.at(k));
                    }
                }
                // Equal values mean a plain set missed or a negated set hit.
                if (hit == negate)
                    return false;
                pi = close + 1;
                ++si;
                continue;
            }
        }
        if (foldChar(c) != foldChar(s.at(si)))
            return false;
        ++pi;
        ++si;
    }
    // The pattern is used up, so the match holds only when the text is too.
    return si == s.size();
}

void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // like(pattern, text[, escape])
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        (argc == 3 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = textArg(argv[0]);
    const QString text = textArg(argv[1]);
    QChar escape;
    if (argc == 3) {
        const QString e = textArg(argv[2]);
        // The escape must be exactly one UTF-16 unit, so an empty one is an error too.
        if (e.size() != 1) {
            resultError(
                ctx, QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.")
                         .arg(e));
            return;
        }
        escape = e.at(0);
    }
    // Bounded, so a pattern of many "%" cannot hang a statement.
    int budget = 4'000'000;
    const bool hit = likeMatch(pattern, 0, text, 0, escape, budget);
    // A negative budget means the search was cut short, so the false from likeMatch is not an
    // answer.
    if (budget < 0) {
        resultError(ctx, QStringLiteral("The LIKE pattern is too complex."));
        return;
    }
    sqlite3_result_int(ctx, hit ? 1 : 0);
}

// args is the exact argument count SQLite matches calls on, which lets one name carry several
// counts, as tsql_datetime and like do.
struct FunctionDef {
    const char *name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

} // namespace

bool registerTsqlFunctions(sqlite3 *db)
{
    // Functions that read the clock, the transaction state or the last rowid are not marked
    // deterministic, so SQLite does not treat their results as constant for the same arguments.
    static const FunctionDef defs[] = {
        {"tsql_getdate", 0, false, fnGetDate},
        {"tsql_datetime", 1, true, fnDateTime},
        {"tsql_year", 1, true, fnDatePart<0>},
        {"tsql_month", 1, true, fnDatePart<1>},
        {"tsql_day", 1, true, fnDatePart<2>},
        {"tsql_add", 2, true, fnAdd},
        {"tsql_datediff", 3, true, fnDateDiff},
        {"tsql_dateadd", 3, true, fnDateAdd},
        {"tsql_len", 1, true, fnLen},
        {"tsql_datetime", 2, true, fnDateTimeStyled},
        {"tsql_dateonly", 1, true, fnDateOnly},
        {"tsql_datetext", 2, true, fnDateText},
        {"tsql_int", 2, true, fnInt},
        {"tsql_number", 2, true, fnNumber},
        {"tsql_char", 2, true, fnChar},
        {"tsql_trancount", 0, false, fnTranCount},
        {"tsql_identity", 0, false, fnIdentity},
        {"tsql_sub", 2, true, fnArith<'-'>},
        {"tsql_mul", 2, true, fnArith<'*'>},
        {"tsql_div", 2, true, fnArith<'/'>},
        {"tsql_mod", 2, true, fnArith<'%'>},
        {"upper", 1, true, fnCase<true>},
        {"lower", 1, true, fnCase<false>},
        {"substr", 3, true, fnSubstring},
        {"instr", 2, true, fnCharIndex},
        {"like", 2, true, fnLike},
        {"like", 3, true, fnLike},
    };
    // Nothing is registered when ICU cannot open the collator.
    if (!tsqlCollator())
        return false;
    for (const FunctionDef &def : defs) {
        const int flags = SQLITE_UTF8 | (def.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The first failure ends registration with false; functions already created stay on the
        // connection.
        if (sqlite3_create_function_v2(db, def.name, def.args, flags, nullptr, def.fn, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            return false;
    }
    // With SQLITE_UTF8, collateTsql receives UTF-8 bytes with explicit lengths and no terminator,
    // which is why trimmedLength works on counts.
    return sqlite3_create_collation_v2(db, kTsqlCollation, SQLITE_UTF8, nullptr, collateTsql, nullptr) ==
           SQLITE_OK;
}

} // namespace orvane
