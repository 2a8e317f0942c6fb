/*
 * Checks the SqlText helpers that turn values into SQL fragments and into display text. SqlValue
 * takes a variant and an integer type code and returns an SQL literal. Trtf and ReplaceChar
 * rewrite characters in text. DecimalSeparator and FormatValue read the default QLocale at call
 * time. Every case starts with Portuguese (Portugal) as the default, set once in initTestCase.
 * Tests that need English switch through LocaleGuard, whose destructor puts Portuguese back when
 * the test function leaves.
 */
#include "foundation/sqltext/SqlText.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

using namespace orvane;

namespace {

// Builds the exact CONVERT text that SqlValue must produce for date type codes, so each data row
// only has to spell out the year-month-day hour:minute:second part.
QString convert(const char *dateTime)
{
    return QStringLiteral("CONVERT(DATETIME,'%1',102)").arg(QLatin1String(dateTime));
}

// Restores the Portuguese locale when a test switches to another.
struct LocaleGuard {
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    // Restores Portuguese, not whatever locale was active when the guard was built, so it relies
    // on each test starting under the default set in initTestCase.
    ~LocaleGuard() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal)); }
};

} // namespace

class TestSqlText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sqlValue_data();
    void sqlValue();
    void sqlValueIgnoresUserLocale();
    void trtf_data();
    void trtf();
    void replaceChar_data();
    void replaceChar();
    void decimalSeparator();
    void formatValue_data();
    void formatValue();
    void formatValueFollowsLocale();
};

void TestSqlText::initTestCase()
{
    // QLocale::setDefault changes the locale that default-constructed QLocale objects use, which
    // is what the separator and formatting checks read: a comma before decimals and a dot between
    // thousands.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
}

void TestSqlText::sqlValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // One timestamp shared by the date rows; its non-zero seconds show that the whole time of day
    // reaches the output.
    const QDateTime stamp(QDate(2008, 3, 15), QTime(14, 5, 9));
    // The bare, unquoted word null is what SqlValue gives for empty or unusable input under the
    // date and number codes.
    const QString null = QStringLiteral("null");

    // Type codes 1 and 5 both take the date path: a missing value, blank text and a mask made only
    // of dashes and spaces all give null.
    QTest::newRow("date: null") << QVariant() << 1 << null;
    QTest::newRow("date: blank") << QVariant(QStringLiteral("   ")) << 1 << null;
    QTest::newRow("date: empty mask") << QVariant(QStringLiteral(" - - - ")) << 5 << null;
    QTest::newRow("date: date-time value") << QVariant(stamp) << 1 << convert("2008-03-15 14:05:09");
    QTest::newRow("date: date value") << QVariant(QDate(2008, 3, 15)) << 5 << convert("2008-03-15 00:00:00");
    // Day-first text, day-first text with a time, and year-first text all come out in the same
    // year-first form; a date with no time gets midnight.
    QTest::newRow("date: dd-mm-yyyy text")
        << QVariant(QStringLiteral("15-03-2008")) << 1 << convert("2008-03-15 00:00:00");
    QTest::newRow("date: text with time")
        << QVariant(QStringLiteral("15-03-2008 14:05:09")) << 5 << convert("2008-03-15 14:05:09");
    QTest::newRow("date: ISO text") << QVariant(QStringLiteral("2008-03-15 14:05:09")) << 1
                                    << convert("2008-03-15 14:05:09");
    // A time with no date is placed on the zero date, so the result is fixed and does not depend
    // on the day the test runs.
    QTest::newRow("date: time alone is on the zero date")
        << QVariant(QStringLiteral("14:05")) << 5 << convert("1899-12-30 14:05:00");
    // Eight bare digits are read as day, month and year, whether they come as text or as an
    // integer. A day of 32 gives null instead of rolling into the next month, and six digits are
    // not accepted.
    QTest::newRow("date: eight digits")
        << QVariant(QStringLiteral("15032008")) << 1 << convert("2008-03-15 00:00:00");
    QTest::newRow("date: eight digits as a number")
        << QVariant(15032008) << 1 << convert("2008-03-15 00:00:00");
    QTest::newRow("date: eight digits, no such day") << QVariant(QStringLiteral("32032008")) << 1 << null;
    QTest::newRow("date: six digits") << QVariant(QStringLiteral("150308")) << 1 << null;
    QTest::newRow("date: letters") << QVariant(QStringLiteral("amanha")) << 1 << null;
    // Midnight on the day used in these rows, and midnight on the zero date, count as empty and
    // give null. The same day with a time other than midnight, in the last date row, is kept as a
    // real date.
    QTest::newRow("date: 01-01-1900 text") << QVariant(QStringLiteral("01-01-1900")) << 1 << null;
    QTest::newRow("date: 01-01-1900 value")
        << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0))) << 5 << null;
    QTest::newRow("date: zero date") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << 5 << null;
    QTest::newRow("date: 01-01-1900 with a time is a date")
        << QVariant(QDateTime(QDate(1900, 1, 1), QTime(10, 0))) << 1 << convert("1900-01-01 10:00:00");

    // Number codes 2 and 7 accept either a comma or a point as the decimal mark in text, and
    // always write a point.
    QTest::newRow("number: null") << QVariant() << 2 << null;
    QTest::newRow("number: blank") << QVariant(QStringLiteral("  ")) << 7 << null;
    QTest::newRow("number: comma") << QVariant(QStringLiteral("12,5")) << 2 << QStringLiteral("12.5");
    QTest::newRow("number: point") << QVariant(QStringLiteral("12.5")) << 2 << QStringLiteral("12.5");
    QTest::newRow("number: type 7") << QVariant(QStringLiteral("12,5")) << 7 << QStringLiteral("12.5");
    QTest::newRow("number: double") << QVariant(12.5) << 2 << QStringLiteral("12.5");
    QTest::newRow("number: integer") << QVariant(42) << 2 << QStringLiteral("42");
    // Small doubles are written in positional notation, never with an exponent.
    QTest::newRow("number: tiny double has no exponent")
        << QVariant(1e-7) << 2 << QStringLiteral("0.0000001");
    // Letters, more than one decimal mark, or a date value give null; booleans become 1 and 0.
    QTest::newRow("number: letters") << QVariant(QStringLiteral("doze")) << 2 << null;
    QTest::newRow("number: two decimal points") << QVariant(QStringLiteral("1,2,3")) << 2 << null;
    QTest::newRow("number: a date") << QVariant(QDate(2008, 3, 15)) << 2 << null;
    QTest::newRow("number: true") << QVariant(true) << 2 << QStringLiteral("1");
    QTest::newRow("number: false") << QVariant(false) << 7 << QStringLiteral("0");
    // Negative values are cut to seven significant digits and positive ones are not. -1234567,89
    // becomes -1234568, -1234,5678 becomes -1234.568 and -12345678.9 becomes -12345680, yet
    // 1234567,89 keeps all nine digits.
    QTest::newRow("number: negative to seven digits")
        << QVariant(QStringLiteral("-1234567,89")) << 2 << QStringLiteral("-1234568");
    QTest::newRow("number: negative decimals to seven digits")
        << QVariant(QStringLiteral("-1234,5678")) << 2 << QStringLiteral("-1234.568");
    QTest::newRow("number: large negative double")
        << QVariant(-12345678.9) << 2 << QStringLiteral("-12345680");
    QTest::newRow("number: short negative") << QVariant(-12.5) << 2 << QStringLiteral("-12.5");
    QTest::newRow("number: positive keeps its digits")
        << QVariant(QStringLiteral("1234567,89")) << 2 << QStringLiteral("1234567.89");
    QTest::newRow("number: large positive double")
        << QVariant(12345678.9) << 2 << QStringLiteral("12345678.9");

    // Code 3 trims and single-quotes text, and null or blank input gives null. Each embedded
    // apostrophe is split out as ' + CHAR(39) + ', so the literal never holds a bare quote.
    QTest::newRow("text: null") << QVariant() << 3 << null;
    QTest::newRow("text: blank") << QVariant(QStringLiteral("   ")) << 3 << null;
    QTest::newRow("text: trimmed") << QVariant(QStringLiteral("  abc  ")) << 3 << QStringLiteral("'abc'");
    QTest::newRow("text: apostrophe")
        << QVariant(QStringLiteral("O'Neil")) << 3 << QStringLiteral("'O' + CHAR(39) + 'Neil'");
    // A number given to the text code is written as the user sees it, with the Portuguese decimal
    // comma rather than the SQL point.
    QTest::newRow("text: number in the user's form") << QVariant(1.5) << 3 << QStringLiteral("'1,5'");
    // Code 4 never gives null: missing or blank input becomes an empty quoted string.
    QTest::newRow("text not null: null") << QVariant() << 4 << QStringLiteral("''");
    QTest::newRow("text not null: blank") << QVariant(QStringLiteral("  ")) << 4 << QStringLiteral("''");
    QTest::newRow("text not null: value") << QVariant(QStringLiteral(" a ")) << 4 << QStringLiteral("'a'");
    // Code 6 builds a LIKE pattern with % at both ends and in place of the space between words:
    // "ab cd" becomes '%ab%cd%'. Empty input gives '%%', and the spaces inside the apostrophe
    // splice are not turned into %.
    QTest::newRow("like: null") << QVariant() << 6 << QStringLiteral("'%%'");
    QTest::newRow("like: blank") << QVariant(QStringLiteral("  ")) << 6 << QStringLiteral("'%%'");
    QTest::newRow("like: two words") << QVariant(QStringLiteral("ab cd")) << 6 << QStringLiteral("'%ab%cd%'");
    QTest::newRow("like: apostrophe escape keeps its spaces")
        << QVariant(QStringLiteral("O'Neil lda")) << 6 << QStringLiteral("'%O' + CHAR(39) + 'Neil%lda%'");

    // Codes outside the ones above, including 0, give an empty result rather than the word null.
    QTest::newRow("other type code") << QVariant(QStringLiteral("x")) << 8 << QString();
    QTest::newRow("type code 0") << QVariant(5) << 0 << QString();
}

void TestSqlText::sqlValue()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QCOMPARE(SqlValue(value, type), expected);
}

// Numbers go out with "." whatever the user's separators are.
void TestSqlText::sqlValueIgnoresUserLocale()
{
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under English the default decimal mark is a point. These checks show that SqlValue still
    // writes a point, still reads a comma as the decimal mark, and still cuts negatives to seven
    // significant digits.
    QCOMPARE(SqlValue(1234.5, SqlNumber), QStringLiteral("1234.5"));
    QCOMPARE(SqlValue(QStringLiteral("12,5"), SqlNumber), QStringLiteral("12.5"));
    QCOMPARE(SqlValue(-1234.5678, SqlNumber), QStringLiteral("-1234.568"));
}

void TestSqlText::trtf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only apostrophes are rewritten. Two in a row give two separate CHAR(39) splices, with an
    // empty quoted pair between them.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no apostrophe") << QStringLiteral("Vantora") << QStringLiteral("Vantora");
    QTest::newRow("inside") << QStringLiteral("O'Brien") << QStringLiteral("O' + CHAR(39) + 'Brien");
    QTest::newRow("two in a row") << QStringLiteral("''")
                                  << QStringLiteral("' + CHAR(39) + '' + CHAR(39) + '");
}

void TestSqlText::trtf()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Trtf(text), expected);
}

void TestSqlText::replaceChar_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    // ReplaceChar first renders the value as the user sees it, so 1.5 starts as 1,5 under
    // Portuguese before the comma becomes a point.
    QTest::newRow("number in the user's form") << QVariant(1.5) << ","
                                               << "."
                                               << "1.5";
    // Every occurrence is replaced, not only the first.
    QTest::newRow("every occurrence") << QVariant(QStringLiteral("1.234.5")) << "."
                                      << ","
                                      << "1,234,5";
    // Find and replacement must each be exactly one character; a two-character find or an empty
    // replacement makes the whole result empty instead of leaving the text as it was.
    QTest::newRow("find of two characters") << QVariant(QStringLiteral("a,b")) << ",,"
                                            << "."
                                            << "";
    QTest::newRow("empty replacement") << QVariant(QStringLiteral("a,b")) << ","
                                       << ""
                                       << "";
}

void TestSqlText::replaceChar()
{
    QFETCH(QVariant, value);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceChar(value, find, replacement), expected);
}

void TestSqlText::decimalSeparator()
{
    // The separator is read from the default QLocale on every call, so it follows the guard's
    // switch to English.
    QCOMPARE(DecimalSeparator(), QStringLiteral(","));
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(DecimalSeparator(), QStringLiteral("."));
}

void TestSqlText::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");

    // The section after ; is used for negative values and takes the place of the sign: its own
    // literal text is printed, so -1234.5 shows as "- 1.234,50" with no minus of its own.
    const QString number2 = QStringLiteral("#,##0.00;- #,##0.00");
    const QString euro2 = QStringLiteral("€ #,##0.00;€ -#,##0.00");

    QTest::newRow("grouped") << QVariant(1234.5) << number2 << "1.234,50";
    QTest::newRow("negative section drops the minus") << QVariant(-1234.5) << number2 << "- 1.234,50";
    // With no negative section, the usual minus goes straight before the digits.
    QTest::newRow("no negative section") << QVariant(-1234.5) << "#,##0.00"
                                         << "-1.234,50";
    QTest::newRow("millions") << QVariant(1234567.891) << "#,##0.00"
                              << "1.234.567,89";
    QTest::newRow("euro") << QVariant(1234.5) << euro2 << "€ 1.234,50";
    QTest::newRow("euro negative") << QVariant(-1234.5) << euro2 << "€ -1.234,50";
    // The negative section carries its own number of decimals, so -1.5 shows three decimals.
    QTest::newRow("label euro: negative has three decimals") << QVariant(-1.5) << "€ #,##0.00;€ -#,##0.000"
                                                             << "€ -1,500";
    // A % in the picture multiplies by 100 first, so 0.125 becomes 12,50 %. Text input is parsed
    // with the user's decimal comma before that.
    QTest::newRow("percent") << QVariant(0.125) << "0.00 %"
                             << "12,50 %";
    QTest::newRow("percent from text") << QVariant(QStringLiteral("0,125")) << "0.00 %"
                                       << "12,50 %";
    // The double nearest 2.675 lies just below it, yet the value must round to 2,68. Rounding
    // therefore works on the decimal value, away from zero for negatives as well.
    QTest::newRow("half away from zero on the decimal value") << QVariant(2.675) << "0.00"
                                                              << "2,68";
    QTest::newRow("negative half away from zero") << QVariant(-2.675) << "0.00"
                                                  << "-2,68";
    // 999.995 rounds to 1000,00, which needs a group separator that the unrounded value did not
    // have.
    QTest::newRow("rounding carries into a new group") << QVariant(999.995) << "#,##0.00"
                                                       << "1.000,00";
    // With no decimals in the picture, 2.5 rounds up to 3.
    QTest::newRow("whole number") << QVariant(2.5) << "#,##0"
                                  << "3";
    QTest::newRow("whole number grouped") << QVariant(qint64(1234567)) << "#,##0"
                                          << "1.234.567";
    // -0.001 rounds to 0,00; a value that shows as zero takes the positive section, so no minus or
    // negative literal appears.
    QTest::newRow("negative that shows as zero") << QVariant(-0.001) << number2 << "0,00";
    QTest::newRow("required decimals") << QVariant(12) << "0.000"
                                       << "12,000";
    // Text that is not a number comes back unchanged, and a null value gives an empty string.
    QTest::newRow("text that is not a number") << QVariant(QStringLiteral("n/d")) << number2 << "n/d";
    QTest::newRow("null") << QVariant() << number2 << "";

    const QDateTime stamp(QDate(2008, 3, 5), QTime(4, 5, 9));
    // Date pictures use dd, mm and yyyy for the date and Hh, Nn and Ss for hours, minutes and
    // seconds. Each unit is padded to two digits, and hours run from 0 to 23.
    QTest::newRow("date") << QVariant(stamp) << "dd-mm-yyyy"
                          << "05-03-2008";
    QTest::newRow("date and time") << QVariant(stamp) << "dd-mm-yyyy Hh:Nn:Ss"
                                   << "05-03-2008 04:05:09";
    QTest::newRow("ISO date") << QVariant(stamp) << "yyyy-mm-dd"
                              << "2008-03-05";
    QTest::newRow("ISO date and time") << QVariant(stamp) << "yyyy-mm-dd Hh:Nn:Ss"
                                       << "2008-03-05 04:05:09";
    QTest::newRow("afternoon hour") << QVariant(QDateTime(QDate(2008, 3, 5), QTime(16, 0)))
                                    << "dd-mm-yyyy Hh:Nn:Ss"
                                    << "05-03-2008 16:00:00";
    // Year-first text is parsed into a date before it is formatted, while a plain number under a
    // date picture is printed as it is.
    QTest::newRow("date from ISO text") << QVariant(QStringLiteral("2008-03-05")) << "dd-mm-yyyy"
                                        << "05-03-2008";
    QTest::newRow("date picture on a number") << QVariant(12) << "dd-mm-yyyy"
                                              << "12";
}

void TestSqlText::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, picture);
    QFETCH(QString, expected);
    QCOMPARE(FormatValue(value, picture), expected);
}

void TestSqlText::formatValueFollowsLocale()
{
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under English the grouping and decimal marks swap, showing that FormatValue takes both from
    // the default locale and not from fixed Portuguese marks.
    QCOMPARE(FormatValue(1234.5, QStringLiteral("#,##0.00;- #,##0.00")), QStringLiteral("1,234.50"));
    QCOMPARE(FormatValue(0.125, QStringLiteral("0.00 %")), QStringLiteral("12.50 %"));
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_SqlText.moc"
