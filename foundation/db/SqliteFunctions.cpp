#include "foundation/db/SqliteFunctions.h"

#include "foundation/db/DigitText.h"
#include "foundation/services/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <sqlite3.h>

namespace orvane {

namespace {

const QString kStoredFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString textArg(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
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
    if (!date.isValid() || !QTime::isValid(hour, minute, second))
        return {};
    return QDateTime(date, QTime(hour, minute, second));
}

// Reads the date texts the program writes and the server would accept for style 102:
// "2026-3-5", "2026.03.05 7:04", "2026-03-05 07:04:09.123", "20260305".
QDateTime parseDateText(const QString &text)
{
    if (const QDateTime stored = parseStoredText(text); stored.isValid())
        return stored;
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
    const int ms = m.lastCapturedIndex() >= 7 ? m.captured(7).leftJustified(3, QLatin1Char('0')).toInt() : 0;
    const QTime time(m.lastCapturedIndex() >= 4 ? m.captured(4).toInt() : 0,
                     m.lastCapturedIndex() >= 5 ? m.captured(5).toInt() : 0,
                     m.lastCapturedIndex() >= 6 ? m.captured(6).toInt() : 0, ms);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

QString storedText(const QDateTime &dt)
{
    return dt.toString(kStoredFormat);
}

// The value of a date argument: stored text, or a day number as the server counts them
// (days since 1900-01-01) when a number reaches a date function.
QDateTime dateArg(sqlite3_value *v, bool *ok)
{
    *ok = true;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double days = sqlite3_value_double(v);
        return QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qint64(std::llround(days * 86400000.0)));
    }
    default: {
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
        if (__builtin_add_overflow(ai, bi, &sum)) {
            resultError(ctx,
                        QStringLiteral("Arithmetic overflow error converting expression to data type int."));
            return;
        }
        sqlite3_result_int64(ctx, sum);
        return;
    }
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
        resultText(ctx, textArg(a) + textArg(b));
        return;
    }
    sqlite3_value *text = isNumeric(ta) ? b : a;
    sqlite3_value *number = isNumeric(ta) ? a : b;
    const QString s = textArg(text);
    const QDateTime date = parseDateText(s);
    // Only the dashed form counts as a date here: "20260305" + 1 is a number to the server.
    if (date.isValid() && s.contains(QLatin1Char('-'))) {
        const double days = sqlite3_value_double(number);
        resultText(ctx, storedText(date.addMSecs(qint64(std::llround(days * 86400000.0)))));
        return;
    }
    sqlite3_int64 ti = 0;
    double td = 0;
    bool tInt = false;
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
    const int sinceSunday = d.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    return (days - sinceSunday) / 7;
}

// DATEDIFF counts boundaries crossed, not elapsed time: Dec 31 to Jan 1 is one year.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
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
        return QDate(1900, 1, 1).daysTo(t.date()) * 86400 + t.time().msecsSinceStartOfDay() / 1000;
    };
    qint64 r = 0;
    switch (part) {
    case DatePart::Year:
        r = db.year() - da.year();
        break;
    case DatePart::Quarter:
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
    sqlite3_result_int64(ctx, r);
}

void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const DatePart part = datePart(textArg(argv[0]));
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
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    sqlite3_result_int64(ctx, s.left(n).toUcs4().size());
}

struct FunctionDef {
    const char *name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

} // namespace

bool registerTsqlFunctions(sqlite3 *db)
{
    static const FunctionDef defs[] = {
        {"tsql_getdate", 0, false, fnGetDate},  {"tsql_datetime", 1, true, fnDateTime},
        {"tsql_year", 1, true, fnDatePart<0>},  {"tsql_month", 1, true, fnDatePart<1>},
        {"tsql_day", 1, true, fnDatePart<2>},   {"tsql_add", 2, true, fnAdd},
        {"tsql_datediff", 3, true, fnDateDiff}, {"tsql_dateadd", 3, true, fnDateAdd},
        {"tsql_len", 1, true, fnLen},
    };
    for (const FunctionDef &def : defs) {
        const int flags = SQLITE_UTF8 | (def.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, def.name, def.args, flags, nullptr, def.fn, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace orvane
