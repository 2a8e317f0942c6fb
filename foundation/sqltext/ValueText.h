#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvane {

// How this program reads and writes values as text in the user's locale. Shared by the SQL
// text helpers, the display formats and the control values, so they all agree on what
// counts as a number or a date.

// A number as exact decimal digits, so that rounding works on the decimal value the user
// sees rather than on its binary approximation.
struct DecimalText {
    bool negative = false;
    QString whole;    // digits, no leading zeros ("" for zero)
    QString fraction; // digits after the point

    double toDouble() const;
    bool isZero() const;
    // Rounds to `places` decimals, half away from zero.
    DecimalText rounded(int places) const;
    // Multiplies by 10^places (places >= 0).
    DecimalText shifted(int places) const;
    // "-1234.5": the SQL form, "." as the point, no grouping.
    QString sqlText() const;
};

// Reads "[+|-][ ]digits[group digits][decimal digits]" between spaces. A group character
// counts only after a whole digit; a null `group` admits none.
std::optional<DecimalText> readDecimal(const QString &text, QChar decimal, QChar group);

bool isNullValue(const QVariant &value);
// Null, or text that is empty (the "empty" of a Tag).
bool isEmptyValue(const QVariant &value);

// The group separator the display formats use: "." where the decimal point is ",", else
// ",". The locale's own one is not used because Qt gives a no-break space for Portuguese,
// while the texts of this program group with ".".
QString groupSeparator();

// The value as a number. Texts follow the user's locale: its decimal separator, and the
// group separator anywhere among the whole digits. Booleans count as 1 and 0; dates are
// not numbers.
std::optional<DecimalText> decimalValue(const QVariant &value);
std::optional<double> numberValue(const QVariant &value);
bool isNumeric(const QVariant &value);

// Texts in a plain locale form: "12,5" in Portuguese.
QString numberText(double value);
QString numberText(const DecimalText &value);
// The value at single precision, as the seven significant digits it shows; none when it
// overflows.
std::optional<DecimalText> singleValue(double value);
// A single-precision number as text, seven significant digits.
QString singleText(double value);
// The value rounded to single precision and back to the seven digits it shows.
double toSingle(double value);

// The value as text: numbers in the locale form, dates as "dd-mm-yyyy" (with the time
// when it is not midnight), null as empty text.
QString valueText(const QVariant &value);

// The value as a date and time, from a date value or from a text in one of the forms
// "dd-mm-yyyy[ hh:mm[:ss]]" (also with "/" or "."), "dd-mm-yy", ISO "yyyy-mm-dd[ hh:mm:ss]"
// or a time alone "hh:mm[:ss]" (on 30-12-1899, the zero date). The result is a plain
// calendar date and clock time, free of time zones.
std::optional<QDateTime> dateValue(const QVariant &value);

} // namespace orvane
