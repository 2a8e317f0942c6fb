/*
 * Checks the two-way conversion between Qt widgets and SQL literal text. SetControlValue writes a
 * value into a control for a given field type, and ControlSqlValue reads the control back as a SQL
 * fragment. FieldGotFocus and FieldLostFocus switch a line edit between its formatted display and
 * a raw editing text, keeping the raw value in the control's Tag. Each data-driven slot builds
 * fresh widgets per table row. Every expected string depends on the Portuguese locale set in
 * initTestCase, and ScriptedUi records any message the helpers show so tests can assert how many
 * appeared.
 */
#include "foundation/services/ScriptedUi.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/FieldFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace orvane;

namespace {

// Builds the SQL date literal the controls are expected to emit, e.g. convert("2008-03-15
// 00:00:00") gives CONVERT(DATETIME,'2008-03-15 00:00:00',102).
QString convert(const char *dateTime)
{
    return QStringLiteral("CONVERT(DATETIME,'%1',102)").arg(QLatin1String(dateTime));
}

// Renders the Tag through valueText, which follows the default locale, so a stored 1.5 compares as
// "1,5" under Portuguese and "1.5" under English.
QString tagText(const QWidget *control)
{
    return valueText(controlTag(control));
}

// Item data differs from the item text (Beta carries 2), so rows can tell a match by data from a
// match by text.
void addItems(QComboBox *combo)
{
    combo->addItem(QStringLiteral("Alpha"), 1);
    combo->addItem(QStringLiteral("Beta"), 2);
    combo->addItem(QStringLiteral("Gamma"), 3);
}

} // namespace

// QtTest runs these slots in declaration order after initTestCase, so any slot that changes the
// default locale must restore it before returning.
class TestControlValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void textBox_data();
    void textBox();
    void label_data();
    void label();
    void combo_data();
    void combo();
    void listBox_data();
    void listBox();
    void buttons();
    void datePicker_data();
    void datePicker();
    void maskedEdit_data();
    void maskedEdit();

    void lostFocus_data();
    void lostFocus();
    void lostFocusEnglishLocale();
    void gotFocus_data();
    void gotFocus();
    void percentRoundTrip();
    void leavingTextField();
    void lostFocusErrorShowsMessage();
    void watchedFieldFollowsFocus();
};

void TestControlValues::initTestCase()
{
    // Comma decimal point and point grouping, so 1234.5 with two decimals shows as "1.234,50";
    // every expected text below assumes this.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
}

// Text boxes, single and multi-line: what SetControlValue shows, then what ControlSqlValue
// reads back. Every control starts with a stale number in its Tag, which must not leak.
void TestControlValues::textBox_data()
{
    // Each row gives the field type, the value to set, the text the control must show and the SQL
    // it must read back.
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");

    // The stamp carries a time so type 1 shows only the date and reads back 00:00:00, while type 9
    // keeps 14:05:09.
    const QDateTime stamp(QDate(2008, 3, 15), QTime(14, 5, 9));
    QTest::newRow("0 number") << 0 << QVariant(1234.5) << "1234,5"
                              << "1234.5";
    // An apostrophe is not doubled; the literal is split and joined with CHAR(39).
    QTest::newRow("0 text") << 0 << QVariant(QStringLiteral("O'Neil")) << "O'Neil"
                            << "'O' + CHAR(39) + 'Neil'";
    QTest::newRow("0 text is not trimmed") << 0 << QVariant(QStringLiteral(" ab ")) << " ab "
                                           << "' ab '";
    // Type 0 text that parses as a locale number reads back as a number: grouping is dropped, so
    // "1.000,5" becomes 1000.5.
    QTest::newRow("0 grouped number text") << 0 << QVariant(QStringLiteral("1.000,5")) << "1.000,5"
                                           << "1000.5";
    QTest::newRow("1 date") << 1 << QVariant(stamp) << "15-03-2008" << convert("2008-03-15 00:00:00");
    QTest::newRow("9 date and time") << 9 << QVariant(stamp) << "15-03-2008 14:05:09"
                                     << convert("2008-03-15 14:05:09");
    QTest::newRow("2 number") << 2 << QVariant(1234.5) << "1.234,50"
                              << "1234.5";
    // The shown text puts a space after the minus sign, but the SQL is a plain -1234.5.
    QTest::newRow("2 negative") << 2 << QVariant(-1234.5) << "- 1.234,50"
                                << "-1234.5";
    QTest::newRow("3 text") << 3 << QVariant(QStringLiteral("abc")) << "abc"
                            << "'abc'";
    QTest::newRow("4 euro") << 4 << QVariant(1234.5) << "€ 1.234,50"
                            << "1234.5";
    // Percent shows the value times a hundred (0.125 as "12,50 %") while the SQL keeps the
    // fraction.
    QTest::newRow("5 percent") << 5 << QVariant(0.125) << "12,50 %"
                               << "0.125";
    // The shown value is rounded to "13", yet the read-back is 12.5, so it comes from the stored
    // raw value and not from the text.
    QTest::newRow("6 whole number keeps the raw value") << 6 << QVariant(12.5) << "13"
                                                        << "12.5";
    QTest::newRow("7 euro, three decimals") << 7 << QVariant(1.2345) << "€ 1,235"
                                            << "1.2345";
    QTest::newRow("8 number, three decimals") << 8 << QVariant(1234.5678) << "1.234,568"
                                              << "1234.5678";
    // Type 10 shows four decimals but ControlSqlValue returns an empty string for it.
    QTest::newRow("10 euro, four decimals, not read back") << 10 << QVariant(1.23456) << "€ 1,2346"
                                                           << "";
    // A null value empties the text and reads back as the literal null whatever the type.
    QTest::newRow("null number") << 2 << QVariant() << ""
                                 << "null";
    QTest::newRow("null general") << 0 << QVariant() << ""
                                  << "null";
}

void TestControlValues::textBox()
{
    QFETCH(int, fieldType);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QString, sql);

    QLineEdit line;
    QPlainTextEdit multi;
    // Single-line and multi-line edits must behave the same, so each row runs through both.
    for (QWidget *control : {static_cast<QWidget *>(&line), static_cast<QWidget *>(&multi)}) {
        // A stale 99 is put in the Tag first; if SetControlValue did not replace it, number types
        // would read 99 back instead of the new value.
        setControlTag(control, 99);
        SetControlValue(control, value, fieldType);
        QCOMPARE(controlText(control), text);
        QCOMPARE(ControlSqlValue(control, fieldType), sql);
    }
}

void TestControlValues::label_data()
{
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sql");

    // Labels share the text box formatting for type 2, including the space after the minus sign.
    QTest::newRow("2 negative") << 2 << QVariant(-1234.5) << "- 1.234,50"
                                << "-1234.5";
    QTest::newRow("7 positive, two decimals") << 7 << QVariant(1.5) << "€ 1,50"
                                              << "1.5";
    // Type 7 on a label shows a negative with three decimals and no space ("€ -1,500"), while the
    // positive row above shows two decimals.
    QTest::newRow("7 negative, three decimals") << 7 << QVariant(-1.5) << "€ -1,500"
                                                << "-1.5";
    QTest::newRow("8 number") << 8 << QVariant(2.5) << "2,500"
                              << "2.5";
    QTest::newRow("6 number") << 6 << QVariant(12.5) << "13"
                              << "12.5";
    // Text that is not a number is shown unchanged on a type 6 label but reads back as null.
    QTest::newRow("6 text") << 6 << QVariant(QStringLiteral("n/d")) << "n/d"
                            << "null";
    QTest::newRow("3 text") << 3 << QVariant(QStringLiteral("x'y")) << "x'y"
                            << "'x' + CHAR(39) + 'y'";
    QTest::newRow("null") << 2 << QVariant() << ""
                          << "null";
}

void TestControlValues::label()
{
    QFETCH(int, fieldType);
    QFETCH(QVariant, value);
    QFETCH(QString, caption);
    QFETCH(QString, sql);

    QLabel label;
    SetControlValue(&label, value, fieldType);
    QCOMPARE(label.text(), caption);
    QCOMPARE(ControlSqlValue(&label, fieldType), sql);
}

// Items Alpha=1, Beta=2, Gamma=3.
void TestControlValues::combo_data()
{
    // style picks the combo kind: "list" is not editable, "dropdown" is editable, and "simple" is
    // editable with the comboStyle property set.
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("typed"); // typed after the value, when not empty
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");

    // A list combo looks up the value in item data, so 2 selects Beta at index 1 and reads back
    // the data 2.
    QTest::newRow("list: by item data") << "list" << 0 << -1 << QVariant(2) << "" << 1 << "Beta"
                                        << "2";
    // Numeric text is matched against item data as well, so "3" selects Gamma.
    QTest::newRow("list: numeric text matches item data")
        << "list" << 0 << -1 << QVariant(QStringLiteral("3")) << "" << 2 << "Gamma"
        << "3";
    QTest::newRow("list: by text") << "list" << 0 << -1 << QVariant(QStringLiteral("Gamma")) << "" << 2
                                   << "Gamma"
                                   << "3";
    // Null on a list combo clears the selection to -1 even though Beta was selected.
    QTest::newRow("list: null clears") << "list" << 0 << 1 << QVariant() << "" << -1 << ""
                                       << "null";
    // A value matching neither data nor text leaves the starting Alpha selected.
    QTest::newRow("list: no match keeps selection") << "list" << 0 << 0 << QVariant(9) << "" << 0 << "Alpha"
                                                    << "1";
    // On a drop-down, null leaves the current Beta in place instead of clearing it as the list
    // style does.
    QTest::newRow("drop-down: null changes nothing")
        << "dropdown" << 2 << 1 << QVariant() << "" << 1 << "Beta"
        << "2";
    QTest::newRow("drop-down: by item data") << "dropdown" << 2 << -1 << QVariant(3) << "" << 2 << "Gamma"
                                             << "3";
    QTest::newRow("drop-down text: matching item")
        << "dropdown" << 3 << -1 << QVariant(QStringLiteral("Beta")) << "" << 1 << "Beta"
        << "'Beta'";
    // Unmatched text on a type 3 drop-down stays as free text with no item selected and reads back
    // quoted.
    QTest::newRow("drop-down text: free text")
        << "dropdown" << 3 << 0 << QVariant(QStringLiteral("Outro")) << "" << -1 << "Outro"
        << "'Outro'";
    QTest::newRow("drop-down text: null empties") << "dropdown" << 3 << 0 << QVariant() << "" << -1 << ""
                                                  << "null";
    // After selecting Beta, typing "Bet" keeps currentIndex at 1 but the read-back is null because
    // the edit text no longer matches the item.
    QTest::newRow("drop-down: typing away from the item unselects it")
        << "dropdown" << 2 << 1 << QVariant() << "Bet" << 1 << "Bet"
        << "null";
    // The simple style selects the matching item yet reads back the quoted text, not the item
    // data, even with type 0.
    QTest::newRow("simple: text") << "simple" << 0 << -1 << QVariant(QStringLiteral("Beta")) << "" << 1
                                  << "Beta"
                                  << "'Beta'";
    QTest::newRow("simple: null empties") << "simple" << 0 << 1 << QVariant() << "" << -1 << ""
                                          << "null";
}

void TestControlValues::combo()
{
    QFETCH(QString, style);
    QFETCH(int, fieldType);
    QFETCH(int, startIndex);
    QFETCH(QVariant, value);
    QFETCH(QString, typed);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, sql);

    QComboBox combo;
    // Only the list style is read-only; both other styles need an edit text.
    combo.setEditable(style != QLatin1String("list"));
    if (style == QLatin1String("simple"))
        combo.setProperty("comboStyle", QStringLiteral("simple"));
    addItems(&combo);
    // A start index of -1 leaves no item selected.
    combo.setCurrentIndex(startIndex);

    SetControlValue(&combo, value, fieldType);
    // The typed text goes in after SetControlValue, so it models the user editing the shown value.
    if (!typed.isEmpty())
        combo.setEditText(typed);
    QCOMPARE(combo.currentIndex(), index);
    QCOMPARE(combo.currentText(), text);
    QCOMPARE(ControlSqlValue(&combo, fieldType), sql);
}

void TestControlValues::listBox_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("sql");

    // Rows 0 to 2 carry data 1 to 3 and row 3 has none; the start row is -1 for no selection.
    QTest::newRow("by item data") << -1 << QVariant(2) << "2";
    QTest::newRow("no match keeps selection") << 0 << QVariant(9) << "1";
    // Unlike combos, a list widget does not match by text: "Beta" clears the selection.
    QTest::newRow("text clears") << 0 << QVariant(QStringLiteral("Beta")) << "null";
    QTest::newRow("null clears") << 0 << QVariant() << "null";
    // The unmatched value keeps row 3 selected, and an item without data reads back as null.
    QTest::newRow("item without data reads as null") << 3 << QVariant(9) << "null";
}

void TestControlValues::listBox()
{
    QFETCH(int, startRow);
    QFETCH(QVariant, value);
    QFETCH(QString, sql);

    QListWidget list;
    // The ids go under Qt::UserRole, the role the value lookup is expected to match against.
    for (const auto &[text, id] : {std::pair{"Alpha", 1}, {"Beta", 2}, {"Gamma", 3}}) {
        auto *item = new QListWidgetItem(QString::fromLatin1(text), &list);
        item->setData(Qt::UserRole, id);
    }
    // This row deliberately has no data for the last case in listBox_data.
    new QListWidgetItem(QStringLiteral("Sem id"), &list);
    if (startRow >= 0)
        list.setCurrentRow(startRow);
    SetControlValue(&list, value, 0);
    QCOMPARE(ControlSqlValue(&list, 0), sql);
}

void TestControlValues::buttons()
{
    QCheckBox check;
    // Both radio buttons share one parent, so Qt makes them exclusive with each other.
    QWidget group;
    auto *yes = new QRadioButton(&group);
    auto *no = new QRadioButton(&group);
    yes->setChecked(true);

    // Nonzero numbers, numeric text and true check a button; zero, non-numeric text such as "sim"
    // and null clear it.
    const struct {
        QVariant value;
        bool checked;
    } cases[] = {
        {1, true},           {0, false},  {QStringLiteral("2"), true}, {QStringLiteral("sim"), false},
        {QVariant(), false}, {true, true}};
    for (const auto &c : cases) {
        for (QAbstractButton *button :
             {static_cast<QAbstractButton *>(&check), static_cast<QAbstractButton *>(yes)}) {
            // Each case starts checked, so a false result proves SetControlValue cleared the
            // button.
            button->setChecked(true);
            SetControlValue(button, c.value, 0);
            QCOMPARE(button->isChecked(), c.checked);
            // Buttons read back only "1" or "0", never null, even after a null value.
            QCOMPARE(ControlSqlValue(button, 0), c.checked ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    // Clearing one option button leaves it exclusive with the others.
    no->setChecked(true);
    QVERIFY(!yes->isChecked());
}

void TestControlValues::datePicker_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("sql");

    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9)))
                                   << QDate(2008, 3, 15) << convert("2008-03-15 14:05:09");
    // Date text in day-month-year order is parsed and read back at midnight.
    QTest::newRow("date text") << QVariant(QStringLiteral("15-03-2008")) << QDate(2008, 3, 15)
                               << convert("2008-03-15 00:00:00");
    // Null and unparsable text both show 1900-01-01 and read back as null.
    QTest::newRow("null shows no date") << QVariant() << QDate(1900, 1, 1) << "null";
    QTest::newRow("not a date") << QVariant(QStringLiteral("x")) << QDate(1900, 1, 1) << "null";
}

void TestControlValues::datePicker()
{
    QFETCH(QVariant, value);
    QFETCH(QDate, shown);
    QFETCH(QString, sql);

    QDateTimeEdit picker;
    // The picker starts on another date, so seeing 1900-01-01 proves the value was written.
    picker.setDate(QDate(2020, 1, 1));
    SetControlValue(&picker, value, 1);
    QCOMPARE(picker.date(), shown);
    QCOMPARE(ControlSqlValue(&picker, 1), sql);

    QDateEdit dateOnly;
    // A date-only editor gets the same date, but only the shown date is checked.
    SetControlValue(&dateOnly, value, 1);
    QCOMPARE(dateOnly.date(), shown);
}

void TestControlValues::maskedEdit_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("typed"); // typed over the value when not empty
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");

    const QDateTime stamp(QDate(2008, 3, 15), QTime(14, 5, 9));
    // A date-shaped input mask turns the line edit into a date field; the next row gets a date
    // back with field type 0.
    QTest::newRow("date") << "99-99-9999" << 1 << QVariant(stamp) << ""
                          << "15-03-2008" << convert("2008-03-15 00:00:00");
    QTest::newRow("mask of # placeholders") << "##-##-####" << 0 << QVariant(stamp) << ""
                                            << "15-03-2008" << convert("2008-03-15 00:00:00");
    QTest::newRow("date and time") << "99-99-9999 99:99:99" << 9 << QVariant(stamp) << ""
                                   << "15-03-2008 14:05:09" << convert("2008-03-15 14:05:09");
    QTest::newRow("ISO date") << "9999-99-99" << 1 << QVariant(stamp) << ""
                              << "2008-03-15" << convert("2008-03-15 00:00:00");
    // A time-only mask reads back with the date part 1899-12-30.
    QTest::newRow("time alone") << "99:99" << 0 << QVariant(stamp) << ""
                                << "14:05" << convert("1899-12-30 14:05:00");
    // With no value only the separators remain, because text() drops the blank mask positions.
    QTest::newRow("null shows the empty mask") << "99-99-9999" << 1 << QVariant() << ""
                                               << "--"
                                               << "null";
    // A date typed only in part reads back as null, and so does the impossible 31 February in the
    // next row.
    QTest::newRow("half typed") << "99-99-9999" << 1 << QVariant() << "1503"
                                << "15-03-"
                                << "null";
    QTest::newRow("no such day") << "99-99-9999" << 1 << QVariant() << "31022008"
                                 << "31-02-2008"
                                 << "null";
    // A two-digit-year mask is handled as a plain text box, yet its text "15-03-08" still reads
    // back as 2008-03-15.
    QTest::newRow("two-digit year reads as a text box") << "99-99-99" << 1 << QVariant(stamp) << ""
                                                        << "15-03-08" << convert("2008-03-15 00:00:00");
    // A mask that is not date-shaped makes a plain text box, formatted for type 2 without
    // grouping.
    QTest::newRow("other mask is a text box") << "xxxxxxxx" << 2 << QVariant(12.5) << ""
                                              << "12,50"
                                              << "12.5";
}

void TestControlValues::maskedEdit()
{
    QFETCH(QString, mask);
    QFETCH(int, fieldType);
    QFETCH(QVariant, value);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, sql);

    QLineEdit edit;
    edit.setInputMask(mask);
    SetControlValue(&edit, value, fieldType);
    if (!typed.isEmpty()) {
        // The cursor goes to the first mask position so keyClicks fills the digits from the start.
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, typed);
    }
    QCOMPARE(edit.text(), text);
    QCOMPARE(ControlSqlValue(&edit, fieldType), sql);
}

void TestControlValues::lostFocus_data()
{
    // Each row gives the typed text, the Tag expected after leaving (as locale text) and the text
    // then shown.
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("shown");

    // A point is taken as the decimal point, so "1.5" is stored as 1,5 and shown as "1,50".
    QTest::newRow("2 point is the decimal point") << 2 << "1.5"
                                                  << "1,5"
                                                  << "1,50";
    // Text that is not a number is stored and shown as zero.
    QTest::newRow("2 letters become zero") << 2 << "abc"
                                           << "0"
                                           << "0,00";
    QTest::newRow("2 grouped text") << 2 << "1.234,5"
                                    << "1234,5"
                                    << "1.234,50";
    QTest::newRow("2 negative") << 2 << "-1234,5"
                                << "-1234,5"
                                << "-1.234,50";
    // Empty text leaves the preset Tag 7 and the empty text unchanged.
    QTest::newRow("2 empty is left alone") << 2 << ""
                                           << "7"
                                           << "";
    QTest::newRow("4 euro negative") << 4 << "-2"
                                     << "-2"
                                     << "€ -2,00";
    // Type 6 rounds both the Tag and the text, so 12,5 becomes 13.
    QTest::newRow("6 whole number") << 6 << "12,5"
                                    << "13"
                                    << "13";
    QTest::newRow("7 euro, three decimals") << 7 << "1,2345"
                                            << "1,2345"
                                            << "€ 1,235";
    // On leaving, type 10 is shown with three decimals, although gotFocus edits it with four.
    QTest::newRow("10 shown with three decimals") << 10 << "1,23456"
                                                  << "1,23456"
                                                  << "€ 1,235";
    QTest::newRow("8 number, three decimals") << 8 << "1234.5"
                                              << "1234,5"
                                              << "1.234,500";
    // Percent input is divided by a hundred before it is stored, with a comma or a point as the
    // decimal mark.
    QTest::newRow("5 percent with comma") << 5 << "12,5"
                                          << "0,125"
                                          << "12,50 %";
    QTest::newRow("5 percent with point") << 5 << "12.5"
                                          << "0,125"
                                          << "12,50 %";
    QTest::newRow("5 letters become zero") << 5 << "x"
                                           << "0"
                                           << "0,00 %";
    // Types 0 and 1 leave both the Tag and the text alone.
    QTest::newRow("0 does nothing") << 0 << "1.5"
                                    << "7"
                                    << "1.5";
    QTest::newRow("1 does nothing") << 1 << "15-03-2008"
                                    << "7"
                                    << "15-03-2008";
    // Type 3 empties the Tag and keeps the text.
    QTest::newRow("3 empties the Tag") << 3 << "abc"
                                       << ""
                                       << "abc";
}

void TestControlValues::lostFocus()
{
    QFETCH(int, fieldType);
    QFETCH(QString, typed);
    QFETCH(QString, tag);
    QFETCH(QString, shown);

    ScriptedUi scripted;
    QLineEdit edit;
    // The Tag is preset to 7 so rows can tell a Tag left alone from one rewritten.
    setControlTag(&edit, 7);
    edit.setText(typed);
    FieldLostFocus(&edit, fieldType);
    QCOMPARE(tagText(&edit), tag);
    QCOMPARE(edit.text(), shown);
    // None of these inputs may raise a message.
    QVERIFY(scripted.calls.isEmpty());
}

void TestControlValues::lostFocusEnglishLocale()
{
    // Under English, a lone comma still reads as a decimal mark ("1,5" gives 1.5), while "1,234.5"
    // reads the comma as grouping.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QLineEdit edit;
    edit.setText(QStringLiteral("1,5"));
    FieldLostFocus(&edit, FieldNumber2);
    const QString tag = tagText(&edit);
    const QString shown = edit.text();
    edit.setText(QStringLiteral("1,234.5"));
    FieldLostFocus(&edit, FieldNumber2);
    const QString grouped = edit.text();
    // The locale is restored before any QCOMPARE, because a failing compare returns from the slot
    // and would leave English for the later slots.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));

    QCOMPARE(tag, QStringLiteral("1.5"));
    QCOMPARE(shown, QStringLiteral("1.50"));
    QCOMPARE(grouped, QStringLiteral("1,234.50"));
}

void TestControlValues::gotFocus_data()
{
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<QVariant>("tag");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("tagAfter");

    // Each row gives the Tag, the text expected after gaining focus and the Tag text afterwards;
    // type 2 shows the raw number with the locale comma and no grouping.
    QTest::newRow("2 raw number") << 2 << QVariant(1234.5) << "1234,5"
                                  << "1234,5";
    QTest::newRow("4 raw text") << 4 << QVariant(QStringLiteral("1,5")) << "1,5"
                                << "1,5";
    // Percent shows the stored fraction times a hundred while the Tag keeps the fraction.
    QTest::newRow("5 times a hundred") << 5 << QVariant(0.125) << "12,5"
                                       << "0,125";
    QTest::newRow("5 in single precision") << 5 << QVariant(0.123) << "12,3"
                                           << "0,123";
    // Type 6 rounds the Tag itself as well as the text, for negatives too (-12.5 gives -13).
    QTest::newRow("6 whole number") << 6 << QVariant(12.5) << "13"
                                    << "13";
    QTest::newRow("6 negative whole number") << 6 << QVariant(-12.5) << "-13"
                                             << "-13";
    // Type 7 edits a rounded three-decimal text while the Tag keeps the full 1,23456.
    QTest::newRow("7 three decimals") << 7 << QVariant(1.23456) << "1,235"
                                      << "1,23456";
    // A text Tag is parsed as a locale number before rounding.
    QTest::newRow("8 three decimals") << 8 << QVariant(QStringLiteral("2,0005")) << "2,001"
                                      << "2,0005";
    QTest::newRow("10 four decimals") << 10 << QVariant(1.23456) << "1,2346"
                                      << "1,23456";
    QTest::newRow("2 empty Tag empties the text") << 2 << QVariant() << ""
                                                  << "";
    QTest::newRow("7 empty text Tag") << 7 << QVariant(QString()) << ""
                                      << "";
    // Types 1 and 3 keep the text and only select it; types 0 and 9 neither change nor select it.
    QTest::newRow("1 only selects") << 1 << QVariant(5) << "shown"
                                    << "5";
    QTest::newRow("3 only selects") << 3 << QVariant(5) << "shown"
                                    << "5";
    QTest::newRow("0 nothing") << 0 << QVariant(5) << "shown"
                               << "5";
    QTest::newRow("9 nothing") << 9 << QVariant(5) << "shown"
                               << "5";
}

void TestControlValues::gotFocus()
{
    QFETCH(int, fieldType);
    QFETCH(QVariant, tag);
    QFETCH(QString, shown);
    QFETCH(QString, tagAfter);

    // The edit starts with "shown" so rows can tell a text left in place from one replaced.
    QLineEdit edit(QStringLiteral("shown"));
    setControlTag(&edit, tag);
    FieldGotFocus(&edit, fieldType);
    QCOMPARE(edit.text(), shown);
    QCOMPARE(tagText(&edit), tagAfter);
    // The whole text is expected to be selected for every type but 0 and 9, unless the result is
    // empty.
    const bool selects = fieldType != 0 && fieldType != 9 && !shown.isEmpty();
    QCOMPARE(edit.selectedText(), selects ? shown : QString());
}

// Leave with twelve and a half, come back: the same twelve and a half, saved as a fraction.
void TestControlValues::percentRoundTrip()
{
    QLineEdit edit;
    edit.setText(QStringLiteral("12,5"));
    FieldLostFocus(&edit, FieldPercent);
    QCOMPARE(controlTag(&edit).toDouble(), 0.125);
    QCOMPARE(edit.text(), QStringLiteral("12,50 %"));
    QCOMPARE(ControlSqlValue(&edit, FieldPercent), QStringLiteral("0.125"));
    // Gaining focus shows the raw "12,5" again, so the next FieldLostFocus parses a number instead
    // of "12,50 %".
    FieldGotFocus(&edit, FieldPercent);
    QCOMPARE(edit.text(), QStringLiteral("12,5"));
    FieldLostFocus(&edit, FieldPercent);
    QCOMPARE(edit.text(), QStringLiteral("12,50 %"));
}

void TestControlValues::leavingTextField()
{
    // On leaving, an editable combo selects the item whose text equals the typed text and keeps
    // the typed text.
    const struct {
        const char *name;
        bool simple;
        int startIndex;
        QString typed;
        int index;
    } cases[] = {
        {"drop-down: typed item is selected", false, 0, QStringLiteral("Gamma"), 2},
        {"drop-down: no match changes nothing", false, 0, QStringLiteral("Gam"), 0},
        {"drop-down: blank selects nothing", false, 1, QStringLiteral(" "), -1},
        {"simple: typed item is selected", true, -1, QStringLiteral("Beta"), 1},
    };
    for (const auto &c : cases) {
        QComboBox combo;
        combo.setEditable(true);
        if (c.simple)
            combo.setProperty("comboStyle", QStringLiteral("simple"));
        addItems(&combo);
        combo.setCurrentIndex(c.startIndex);
        combo.setEditText(c.typed);
        FieldLostFocus(&combo, FieldText);
        QVERIFY2(combo.currentIndex() == c.index, c.name);
        QVERIFY2(combo.currentText() == c.typed, c.name);
    }

    // A list widget is not a text field: leaving it must keep its Tag 5.
    QListWidget list;
    list.addItem(QStringLiteral("Alpha"));
    setControlTag(&list, 5);
    FieldLostFocus(&list, FieldText);
    QCOMPARE(controlTag(&list).toInt(), 5);
}

// A percentage past single precision overflows: shown to the user, the field left as typed.
void TestControlValues::lostFocusErrorShowsMessage()
{
    ScriptedUi scripted;
    QLineEdit edit;
    // The text is 1 followed by 45 zeros, above the largest single-precision float.
    const QString huge = QStringLiteral("1") + QString(45, u'0');
    edit.setText(huge);
    FieldLostFocus(&edit, FieldPercent);

    // Exactly one message is expected, with no icon and the text and title checked below.
    QCOMPARE(scripted.calls.size(), 1);
    QCOMPARE(scripted.calls[0].kind, QStringLiteral("message"));
    QCOMPARE(scripted.calls[0].text, QStringLiteral("Overflow"));
    QCOMPARE(scripted.calls[0].title, QStringLiteral("OrvaneManager"));
    QCOMPARE(scripted.calls[0].icon, MsgIcon::None);
    // The field keeps the typed text after the error.
    QCOMPARE(edit.text(), huge);
}

// A percentage field shows why the helpers must run once per focus change: leaving it
// twice would read "12,50 %" as text and store zero.
void TestControlValues::watchedFieldFollowsFocus()
{
    QLineEdit edit;
    SetControlValue(&edit, 0.125, FieldPercent);
    // The field is watched twice with different types; the expected texts below only hold if
    // percent handling is the one applied.
    WatchFieldFocus(&edit, FieldNumber2);
    WatchFieldFocus(&edit, FieldPercent);

    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    QCOMPARE(edit.text(), QStringLiteral("12,5"));

    // Losing focus because another window became active must not format the field; it still shows
    // the raw "12,5".
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&edit, &away);
    QCOMPARE(edit.text(), QStringLiteral("12,5"));

    edit.setText(QStringLiteral("25"));
    // A Tab focus-out formats the new entry and stores 25 as the fraction 0.25.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    QCOMPARE(edit.text(), QStringLiteral("25,00 %"));
    QCOMPARE(ControlSqlValue(&edit, FieldPercent), QStringLiteral("0.25"));
}

QTEST_MAIN(TestControlValues)
#include "tst_ControlValues.moc"
