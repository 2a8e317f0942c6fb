/*
 * Reads values out of a Recordset's Impl: cursor movement, lookup by name or position and closing,
 * plus two converters that turn stored date text into QDateTime. Copies of a Recordset share one
 * Impl through shared_ptr, so moving or closing one moves or closes them all. Accessors check
 * open, then column, then current row, and throw an OrvaneError with a fixed code and message for
 * the first that fails.
 */
#include "foundation/db/RecordsetData.h"

#include "foundation/db/DigitText.h"
#include "foundation/errors/OrvaneError.h"

namespace orvane {

namespace {

// Error codes paired with the messages thrown below.
constexpr int kErrItemNotFound = 3265;
constexpr int kErrNoCurrentRecord = 3021;
constexpr int kErrRecordsetClosed = 3704;

} // namespace

// Stored dates are "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss". Read digit by digit: a format
// parser per cell made long lists slow. Anything else, or an impossible date or local time,
// stays text.
QVariant isoTextToDateTime(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString s = v.toString();
    const qsizetype n = s.size();
    // Only the two lengths pass; a 30th of February parses as digits, but QDate rejects it and the
    // text is returned unchanged.
    if (n != 10 && n != 19)
        return v;
    if (s.at(4) != u'-' || s.at(7) != u'-')
        return v;
    // A negative result from digitsAt means a non-digit.
    const int year = digitsAt(s, 0, 4);
    const int month = digitsAt(s, 5, 2);
    const int day = digitsAt(s, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return v;
    const QDate date(year, month, day);
    if (!date.isValid())
        return v;
    QTime time(0, 0);
    if (n == 19) {
        if (s.at(10) != u' ' || s.at(13) != u':' || s.at(16) != u':')
            return v;
        const int hour = digitsAt(s, 11, 2);
        const int minute = digitsAt(s, 14, 2);
        const int second = digitsAt(s, 17, 2);
        if (hour < 0 || minute < 0 || second < 0 || !QTime::isValid(hour, minute, second))
            return v;
        time = QTime(hour, minute, second);
    }
    const QDateTime dt(date, time);
    return dt.isValid() ? QVariant(dt) : v;
}

// A PostgreSQL date or timestamp in the ISO output style: "yyyy-MM-dd", or with
// " HH:mm:ss" and up to six decimals of a second (kept to the millisecond, as the server's
// datetime is). "infinity" and years beyond 9999 stay text.
QVariant serverTimestamp(const QString &s)
{
    const qsizetype n = s.size();
    if (n == 10 || n == 19)
        return isoTextToDateTime(QVariant(s));
    // A fraction needs the dot at position 19 and at least one digit after it.
    if (n < 21 || s.at(19) != u'.')
        return QVariant(s);
    const QVariant whole = isoTextToDateTime(QVariant(s.left(19)));
    if (whole.typeId() != QMetaType::QDateTime)
        return QVariant(s);
    int ms = 0;
    // Only the first three digits count, but all must be digits: ".5" gives 5, scaled by 100 to
    // 500 ms; ".123456" gives 123; a zone suffix such as "+00" keeps the whole value as text.
    for (qsizetype i = 20; i < n; ++i) {
        const char16_t ch = s.at(i).unicode();
        if (ch < u'0' || ch > u'9')
            return QVariant(s);
        if (i < 23)
            ms = ms * 10 + (ch - u'0');
    }
    for (qsizetype i = std::min<qsizetype>(n, 23); i < 23; ++i)
        ms *= 10;
    return QVariant(whole.toDateTime().addMSecs(ms));
}

// Each new Recordset gets its own Impl; the copy operations share it.
Recordset::Recordset() : d(std::make_shared<Impl>()) {}
Recordset::~Recordset() = default;
Recordset::Recordset(const Recordset &) = default;
Recordset &Recordset::operator=(const Recordset &) = default;
Recordset::Recordset(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}

bool Recordset::eof() const
{
    // A closed set reads as at end, so a loop on eof stops without throwing.
    return !d->open || d->current >= d->rows;
}

void Recordset::moveNext()
{
    if (!d->open)
        throw OrvaneError(kErrRecordsetClosed,
                          QStringLiteral("A operação não é permitida quando o objecto está fechado."));
    if (d->current >= d->rows)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    ++d->current;
}

QVariant Recordset::field(const QString &name) const
{
    if (!d->open)
        throw OrvaneError(kErrRecordsetClosed,
                          QStringLiteral("A operação não é permitida quando o objecto está fechado."));
    // Checks run in this order, so an unknown name on a set at its end reports the item as not
    // found.
    const int c = d->columnOf(name);
    if (c < 0)
        throw OrvaneError(kErrItemNotFound,
                          QStringLiteral("Item cannot be found in the collection corresponding to "
                                         "the requested name or ordinal."));
    if (d->current >= d->rows)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    return d->cell(c);
}

bool Recordset::hasField(const QString &name) const
{
    // Does not check open: close keeps the column names, so this still answers after close.
    return d->columnOf(name) >= 0;
}

int Recordset::indexOf(const QString &name) const
{
    return d->columnOf(name);
}

QVariant Recordset::value(int column) const
{
    if (!d->open)
        throw OrvaneError(kErrRecordsetClosed,
                          QStringLiteral("A operação não é permitida quando o objecto está fechado."));
    // Negative or past-the-last positions are rejected before the row check.
    if (column < 0 || column >= d->columns.size())
        throw OrvaneError(kErrItemNotFound,
                          QStringLiteral("Item cannot be found in the collection corresponding to "
                                         "the requested name or ordinal."));
    if (d->current >= d->rows)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    return d->cell(column);
}

QStringList Recordset::columns() const
{
    return d->columns;
}

void Recordset::close()
{
    // Stored values are emptied and the row count and cursor reset; columns are kept, and since
    // every copy shares this Impl, all of them close.
    d->open = false;
    d->cells = {};
    d->bytes = std::string();
    d->variants = {};
    d->dates = {};
    d->rows = 0;
    d->current = 0;
}

bool Recordset::isOpen() const
{
    return d->open;
}

} // namespace orvane
