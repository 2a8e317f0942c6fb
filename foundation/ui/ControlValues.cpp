/*
 * Moves record values into form controls and reads them back as SQL literals. SetControlValue
 * picks a path by control type. Text boxes and labels show formatted text but keep the raw value
 * in a tag property, and ControlSqlValue reads numbers back from that tag, so both should be
 * called with the same field type. Masked date edits, combo boxes (by style), list widgets, check
 * and option buttons and date pickers each have a matching setter and reader. ApplyFieldFormat
 * redraws a control's text from its tag.
 */
#include "foundation/ui/ControlValues.h"

#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace orvane {

namespace {

// A picker is set to this date for a null value, and ControlSqlValue reads a picker on this date
// back as null.
const QDate kNoDate(1900, 1, 1);

enum class ComboStyle { List, DropDown, Simple };

// A "comboStyle" property of "simple" takes precedence; otherwise an editable combo is DropDown
// and a fixed one is List.
ComboStyle comboStyle(const QComboBox *combo)
{
    if (combo->property("comboStyle").toString() == QLatin1String("simple"))
        return ComboStyle::Simple;
    return combo->isEditable() ? ComboStyle::DropDown : ComboStyle::List;
}

// The date and time masks of masked edit fields, with the display format of each. Qt's
// digit mask characters all read as "#", so "99-99-9999" is the same mask as "##-##-####".
QString maskDisplayFormat(const QLineEdit *edit)
{
    QString mask = edit->inputMask();
    if (mask.isEmpty())
        return {};
    // Builds the mask's visible shape. Everything from ';' on is ignored, an escaped character is
    // kept as it is, digit characters become '#', and the case modifiers '<', '>' and '!' are
    // dropped. Example: "99-99-9999;_" gives "##-##-####", which maps to "dd-MM-yyyy".
    QString shape;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u';')
            break;
        if (c == u'\\' && i + 1 < mask.size())
            shape += mask.at(++i);
        else if (QStringLiteral("90Dd#").contains(c))
            shape += u'#';
        else if (!QStringLiteral("<>!").contains(c))
            shape += c;
    }
    static const QHash<QString, QString> kFormats{
        {QStringLiteral("##:##"), QStringLiteral("HH:mm")},
        {QStringLiteral("##-##-####"), QStringLiteral("dd-MM-yyyy")},
        {QStringLiteral("##-##-##"), QStringLiteral("dd-MM-yy")},
        {QStringLiteral("####-##-##"), QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("##-##-#### ##:##"), QStringLiteral("dd-MM-yyyy HH:mm")},
        {QStringLiteral("##-##-#### ##:##:##"), QStringLiteral("dd-MM-yyyy HH:mm:ss")},
        {QStringLiteral("####-##-## ##:##"), QStringLiteral("yyyy-MM-dd HH:mm")},
        {QStringLiteral("####-##-## ##:##:##"), QStringLiteral("yyyy-MM-dd HH:mm:ss")},
    };
    // A shape that is not in the table gives an empty format, and the edit is then handled as a
    // plain text box.
    return kFormats.value(shape);
}

bool isDateMaskType(int fieldType)
{
    // Only these field types read a masked edit as a date; a masked edit of any other type takes
    // the text path.
    return fieldType == FieldGeneral || fieldType == FieldDate || fieldType == FieldDateTime;
}

bool isTextBox(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QTextEdit *>(control);
}

// Rounded half away from zero; a value that is not a number is shown as it stands.
QString wholeText(const QVariant &value)
{
    // Example: 2.5 shows as "3" and -2.5 as "-3".
    const auto number = decimalValue(value);
    return number ? numberText(number->rounded(0)) : valueText(value);
}

// Text boxes and labels share one set of rules; labels differ in their number formats.
void setTextValue(QWidget *control, const QVariant &value, int fieldType, bool onLabel)
{
    // A null value clears both the text and the tag, so ControlSqlValue reads the control back as
    // null.
    if (isNullValue(value)) {
        setControlText(control, QString());
        setControlTag(control, QVariant());
        return;
    }
    switch (fieldType) {
    case FieldGeneral:
        // A value that is not a number must not leave the last record's number behind.
        setControlTag(control, isNumeric(value) ? value : QVariant());
        setControlText(control, valueText(value));
        break;
    // Date fields keep no tag: the shown text is what textSqlValue later sends through SqlDate.
    case FieldDate:
        setControlTag(control, QVariant());
        setControlText(control, FormatValue(value, QStringLiteral("dd-mm-yyyy")));
        break;
    case FieldDateTime:
        setControlTag(control, QVariant());
        setControlText(control, FormatValue(value, QStringLiteral("dd-mm-yyyy Hh:Nn:Ss")));
        break;
    case FieldText:
        setControlTag(control, QVariant());
        setControlText(control, valueText(value));
        break;
    // The tag keeps the unrounded value and textSqlValue writes from the tag, so 2.5 shown as "3"
    // is still written as 2.5.
    case FieldWhole:
        setControlTag(control, value);
        setControlText(control, wholeText(value));
        break;
    case FieldNumber2:
    case FieldEuro2:
    case FieldPercent:
    case FieldEuro3:
    case FieldNumber3:
        setControlTag(control, value);
        // Labels are formatted here with the label format. Text boxes go through ApplyFieldFormat,
        // which formats the tag that was just set.
        if (onLabel)
            setControlText(control, FormatValue(value, fieldFormat(fieldType, true)));
        else
            ApplyFieldFormat(control, fieldType);
        break;
    // FieldEuro4 takes the ApplyFieldFormat path on labels as well.
    case FieldEuro4:
        setControlTag(control, value);
        ApplyFieldFormat(control, fieldType);
        break;
    // A non-null value of any other field type leaves both the text and the tag as they were.
    default:
        break;
    }
}

void setMaskedDate(QLineEdit *edit, const QVariant &value, const QString &format)
{
    // A value that dateValue cannot read blanks the field.
    const auto dt = dateValue(value);
    // An empty text shows the empty mask.
    edit->setText(dt ? dt->toString(format) : QString());
}

// Compares as numbers, so a value of 5 matches item data "5" or 5.0. Items whose data is not
// numeric are skipped.
int comboIndexOfData(const QComboBox *combo, double number)
{
    for (int i = 0; i < combo->count(); ++i) {
        const auto data = numberValue(combo->itemData(i));
        if (data && *data == number)
            return i;
    }
    return -1;
}

void selectComboItem(QComboBox *combo, const QVariant &value)
{
    // A numeric value selects by item data and any other value by shown text. When nothing
    // matches, the current item stays as it was.
    int index = -1;
    if (const auto number = numberValue(value))
        index = comboIndexOfData(combo, *number);
    else
        index = combo->findText(valueText(value));
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void setComboText(QComboBox *combo, const QVariant &value)
{
    const QString text = isNullValue(value) ? QString() : valueText(value);
    // The index goes to -1 when the text is empty or not listed; the edit text is set afterwards
    // so that the index change does not replace it.
    combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text));
    combo->setEditText(text);
}

void setComboValue(QComboBox *combo, const QVariant &value, int fieldType)
{
    const ComboStyle style = comboStyle(combo);
    // Simple combos and free-text drop-downs hold typed text, so the value goes in as text; the
    // other styles pick an item.
    if (style == ComboStyle::Simple || (style == ComboStyle::DropDown && fieldType == FieldText)) {
        setComboText(combo, value);
        return;
    }
    // Null clears a List combo; a DropDown keeps its current item and text.
    if (isNullValue(value)) {
        if (style == ComboStyle::List)
            combo->setCurrentIndex(-1);
        return;
    }
    selectComboItem(combo, value);
}

void setListValue(QListWidget *list, const QVariant &value)
{
    const auto number = numberValue(value);
    // A value that is not a number clears the list. A number with no matching item leaves the list
    // as it was.
    if (!number) {
        list->clearSelection();
        list->setCurrentItem(nullptr);
        return;
    }
    for (int i = 0; i < list->count(); ++i) {
        const auto data = numberValue(list->item(i)->data(Qt::UserRole));
        if (data && *data == *number) {
            list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

void setChecked(QAbstractButton *button, bool checked)
{
    // An exclusive option button cannot be cleared directly, but a record may hold it off.
    const bool exclusive = button->autoExclusive();
    if (!checked && exclusive)
        button->setAutoExclusive(false);
    button->setChecked(checked);
    // The original exclusivity is restored in every case, so the button keeps its group behaviour
    // after being set.
    button->setAutoExclusive(exclusive);
}

void setDatePicker(QDateTimeEdit *picker, const QVariant &value)
{
    // A null or unreadable value puts the picker on kNoDate at midnight, which ControlSqlValue
    // reads back as null.
    const auto dt = dateValue(value);
    // Date and time apart, so the widget's time zone cannot move the day.
    picker->setDate(dt ? dt->date() : kNoDate);
    picker->setTime(dt ? dt->time() : QTime(0, 0));
}

// Item data as an SQL literal: the row id, or "null" when an item has none.
QString itemDataSql(const QVariant &data)
{
    // Null data and empty text both mean no id. A number becomes its plain "." form, such as
    // "-1234.5"; any other data goes to SqlValue as text.
    if (isEmptyValue(data))
        return QStringLiteral("null");
    if (const auto number = decimalValue(data))
        return number->sqlText();
    return SqlValue(data, SqlText);
}

// A general field's number: its text with "." as the point. A text that only reads as a
// number thanks to grouping ("1.000,5") is written out plainly so the statement stays valid.
QString generalNumberSql(const QVariant &tag)
{
    // Example: "12,5" becomes "12.5", which reads without grouping and is kept. "1.000,5" becomes
    // "1.000.5", which does not read, so it is rewritten from its decimal value as "1000.5". The
    // caller comes here only when isNumeric holds for the tag.
    QString text = Trtf(valueText(tag));
    text.replace(u',', u'.');
    if (readDecimal(text, u'.', QChar()))
        return text;
    return decimalValue(tag)->sqlText();
}

QString textSqlValue(const QString &text, const QVariant &tag, int fieldType)
{
    // General fields write a numeric tag as a bare number and anything else as the text in single
    // quotes. Date and text fields write the shown text through SqlValue. Number types write the
    // tag, so their display formatting never reaches the statement. Any other type gives empty
    // text.
    switch (fieldType) {
    case FieldGeneral:
        if (!isEmptyValue(tag) && isNumeric(tag))
            return generalNumberSql(tag);
        return u'\'' + Trtf(text) + u'\'';
    case FieldDate:
    case FieldDateTime:
        return SqlValue(text, SqlDate);
    case FieldText:
        return SqlValue(text, SqlText);
    case FieldNumber2:
    case FieldEuro2:
    case FieldPercent:
    case FieldWhole:
    case FieldEuro3:
    case FieldNumber3:
        return SqlValue(tag, SqlNumber);
    default:
        return {};
    }
}

QString maskedDateSql(const QLineEdit *edit, const QString &format)
{
    // Date and time apart: a clock time that a daylight-saving change skips is still valid.
    const QString text = edit->text();
    // dateLength is 0 for a time-only format, -1 for a date-only one, and otherwise the length of
    // the date part. Example: with "dd-MM-yyyy HH:mm" the space is at 10, so the date is read from
    // the first 10 characters and the time from character 11 on. A time-only entry keeps the zero
    // date 30-12-1899, and a date-only entry keeps midnight.
    const qsizetype dateLength = format.startsWith(QLatin1String("HH")) ? 0 : format.indexOf(u' ');
    QDate date(1899, 12, 30);
    QTime time(0, 0);
    if (dateLength != 0) {
        const qsizetype n = dateLength < 0 ? format.size() : dateLength;
        date = QDate::fromString(text.left(n), format.left(n));
    }
    if (dateLength >= 0) {
        const qsizetype from = dateLength == 0 ? 0 : dateLength + 1;
        time = QTime::fromString(text.mid(from), format.mid(from));
    }
    // An unfilled mask or an impossible date such as 31-02 fails to parse and gives null.
    if (!date.isValid() || !time.isValid())
        return QStringLiteral("null");
    // Built as UTC so the clock time is taken as it stands, with no local-zone conversion.
    return SqlValue(QDateTime(date, time, Qt::UTC), SqlDateTime);
}

bool comboHasSelection(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    if (index < 0)
        return false;
    // Typing in an editable combo leaves the old item current; it is selected only while
    // the text still matches it.
    return !combo->isEditable() || combo->itemText(index) == combo->currentText();
}

QString comboSqlValue(const QComboBox *combo, int fieldType)
{
    // A List combo writes its item data and a Simple combo its typed text, or null when there is
    // none; a DropDown goes on below.
    switch (comboStyle(combo)) {
    case ComboStyle::List:
        if (combo->currentIndex() < 0)
            return QStringLiteral("null");
        return itemDataSql(combo->currentData());
    case ComboStyle::Simple:
        if (combo->currentText().isEmpty())
            return QStringLiteral("null");
        return SqlValue(combo->currentText(), SqlText);
    case ComboStyle::DropDown:
        break;
    }
    if (combo->currentText().isEmpty())
        return QStringLiteral("null");
    // A DropDown for a non-text field gives null when the text no longer matches the current item,
    // and writes numeric item data as a number. When the data is not numeric, or the field is
    // text, the typed text is written instead.
    if (fieldType != FieldText) {
        if (!comboHasSelection(combo))
            return QStringLiteral("null");
        const QVariant data = combo->currentData();
        if (isNumeric(data))
            return SqlValue(data, SqlNumber);
    }
    return SqlValue(combo->currentText(), SqlText);
}

QString listSqlValue(const QListWidget *list)
{
    QListWidgetItem *item = list->currentItem();
    // The current item counts only while it is selected; otherwise the first item that
    // selectedItems returns is used, and null when there is none.
    if (!item || !item->isSelected()) {
        const auto selected = list->selectedItems();
        item = selected.isEmpty() ? nullptr : selected.first();
    }
    if (!item)
        return QStringLiteral("null");
    return itemDataSql(item->data(Qt::UserRole));
}

} // namespace

QVariant controlTag(const QWidget *control)
{
    // An unset property gives an invalid QVariant, which the code treats as no tag.
    return control->property(kTagProperty);
}

void setControlTag(QWidget *control, const QVariant &value)
{
    control->setProperty(kTagProperty, value);
}

QString controlText(const QWidget *control)
{
    // Controls of any other type give empty text.
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(control))
        return rich->toPlainText();
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    return {};
}

void setControlText(QWidget *control, const QString &text)
{
    // A combo that is not editable, and any other control type, is left unchanged.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(control))
        rich->setPlainText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->isEditable())
        combo->setEditText(text);
}

QString fieldFormat(int fieldType, bool onLabel)
{
    // Only FieldEuro3 differs by onLabel. Types without a format, FieldWhole among them, give
    // empty text.
    switch (fieldType) {
    case FieldNumber2:
        return QStringLiteral("#,##0.00;- #,##0.00");
    case FieldEuro2:
        return QStringLiteral("€ #,##0.00;€ -#,##0.00");
    case FieldPercent:
        return QStringLiteral("0.00 %");
    case FieldEuro3:
        return onLabel ? QStringLiteral("€ #,##0.00;€ -#,##0.000")
                       : QStringLiteral("€ #,##0.000;€ -#,##0.000");
    case FieldNumber3:
        return QStringLiteral("#,##0.000;- #,##0.000");
    case FieldEuro4:
        return QStringLiteral("€ #,##0.0000;€ -#,##0.0000");
    default:
        return {};
    }
}

void SetControlValue(QWidget *control, const QVariant &value, int fieldType)
{
    if (!control)
        return;
    // QLineEdit is tested before isTextBox, which also matches it, so masked date fields are
    // caught first. A null control, or a type not listed here, is ignored.
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        const QString format = maskDisplayFormat(edit);
        if (!format.isEmpty() && isDateMaskType(fieldType))
            setMaskedDate(edit, value, format);
        else
            setTextValue(control, value, fieldType, false);
    } else if (isTextBox(control)) {
        setTextValue(control, value, fieldType, false);
    } else if (qobject_cast<QLabel *>(control)) {
        setTextValue(control, value, fieldType, true);
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        setComboValue(combo, value, fieldType);
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        setListValue(list, value);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control);
               qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
        const auto number = numberValue(value);
        // Example: 1 or 2 checks the button; 0, null or a text that is not a number clears it.
        setChecked(button, number && *number != 0);
    } else if (auto *picker = qobject_cast<QDateTimeEdit *>(control)) {
        setDatePicker(picker, value);
    }
}

QString ControlSqlValue(QWidget *control, int fieldType)
{
    if (!control)
        return {};
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        const QString format = maskDisplayFormat(edit);
        // Two-digit years are read as a plain text box reads them.
        if (!format.isEmpty() && format != QLatin1String("dd-MM-yy") && isDateMaskType(fieldType))
            return maskedDateSql(edit, format);
    }
    // Empty text means null even when a tag is still set.
    if (isTextBox(control)) {
        const QString text = controlText(control);
        if (text.isEmpty())
            return QStringLiteral("null");
        return textSqlValue(text, controlTag(control), fieldType);
    }
    if (qobject_cast<QLabel *>(control)) {
        const QString caption = controlText(control);
        const QVariant tag = controlTag(control);
        // A label with no tag is read as if its caption were the tag. Example: a general label
        // showing "12,5" with no tag is numeric and gives "12.5".
        if (caption.isEmpty() && isEmptyValue(tag))
            return QStringLiteral("null");
        return textSqlValue(caption, isEmptyValue(tag) ? QVariant(caption) : tag, fieldType);
    }
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return comboSqlValue(combo, fieldType);
    if (auto *list = qobject_cast<QListWidget *>(control))
        return listSqlValue(list);
    // Check boxes and option buttons always give "1" or "0", never null.
    if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control))
        return static_cast<QAbstractButton *>(control)->isChecked() ? QStringLiteral("1")
                                                                    : QStringLiteral("0");
    if (auto *picker = qobject_cast<QDateTimeEdit *>(control)) {
        if (picker->date() == kNoDate)
            return QStringLiteral("null");
        // Date and time are combined as UTC, so the picker's clock time is written as it stands.
        return SqlValue(QDateTime(picker->date(), picker->time(), Qt::UTC), SqlDateTime);
    }
    return {};
}

void ApplyFieldFormat(QWidget *control, int fieldType)
{
    if (!control)
        return;
    const QVariant tag = controlTag(control);
    // Formatting works from the tag, so a control without one keeps its text.
    if (isEmptyValue(tag))
        return;
    if (fieldType == FieldWhole) {
        // FieldWhole shows the tag unrounded here, while SetControlValue shows it rounded through
        // wholeText.
        setControlText(control, valueText(tag));
        return;
    }
    const QString format = fieldFormat(fieldType);
    if (!format.isEmpty())
        setControlText(control, FormatValue(tag, format));
}

} // namespace orvane
