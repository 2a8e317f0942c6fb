/*
 * Turns a field's stored raw value into editable text when it gains focus, and the typed text back
 * into a tag and formatted display when it loses focus, by field type. FieldGotFocus shows the
 * tag, scaled or rounded per type, with all text selected. FieldLostFocus normalises the decimal
 * separator, stores the tag and formats the text. It reports any OrvaneError or std::exception as
 * a message instead of letting it escape. WatchFieldFocus gives each control one watcher, found by
 * object name, which calls both on focus events other than window activation and popups.
 */
#include "foundation/ui/FieldFocus.h"

#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/ControlValues.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <cmath>

namespace orvane {

namespace {

// Error number thrown when the scaled percentage is not finite.
constexpr int kErrOverflow = 6;

// Combos are selected only when editable, since only they have a line edit; other controls are
// left as they are.
void selectAll(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->selectAll();
    else if (auto *rich = qobject_cast<QTextEdit *>(control))
        rich->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void showForEditing(QWidget *control, const QString &text)
{
    setControlText(control, text);
    selectAll(control);
}

// A tag that reads as a decimal is rounded to places; anything else is shown as its plain text.
QString roundedText(const QVariant &tag, int places)
{
    const auto number = decimalValue(tag);
    return number ? numberText(number->rounded(places)) : valueText(tag);
}

// The typed number with the user's decimal separator: a "." typed in a "," locale (or the
// reverse) is taken as the decimal point. A text that held both separators was grouped
// ("1.234,5"); it is written out plainly rather than left with two decimal points.
QString withUserSeparator(const QString &text)
{
    // Every "," or "." becomes the user's separator. In a "," locale, "12.5" turns into "12,5" and
    // is accepted. "1.234,5" turns into "1,234,5", fails readDecimal, and is rebuilt from the
    // original text.
    const QString decimal = DecimalSeparator();
    const QString raw = decimal != QLatin1String(",")
                            ? ReplaceChar(text, QStringLiteral(","), QStringLiteral("."))
                            : ReplaceChar(text, QStringLiteral("."), QStringLiteral(","));
    // An empty separator setting falls back to ".".
    if (readDecimal(raw, decimal.isEmpty() ? QChar(u'.') : decimal.at(0), QChar()))
        return raw;
    return numberText(*decimalValue(text));
}

// FieldEuro3 and FieldEuro4 share the three-place format here. Whole and percent fields are
// formatted elsewhere.
QString lostFocusFormat(int fieldType)
{
    switch (fieldType) {
    case FieldNumber2:
        return QStringLiteral("#,##0.00");
    case FieldEuro2:
        return QStringLiteral("€ #,##0.00;€ -#,##0.00");
    case FieldEuro3:
    case FieldEuro4:
        return QStringLiteral("€ #,##0.000;€ -#,##0.000");
    case FieldNumber3:
        return QStringLiteral("#,##0.000");
    default:
        return {};
    }
}

// The text that leaving a number field works on; empty means nothing to do.
QString typedNumber(const QWidget *control)
{
    const QString text = controlText(control);
    if (text.isEmpty())
        return {};
    // Text that is not numeric is taken as "0", so letters typed into a number field store zero.
    return isNumeric(text) ? text : QStringLiteral("0");
}

void leaveNumberField(QWidget *control, int fieldType)
{
    const QString text = typedNumber(control);
    if (text.isEmpty())
        return;
    const QString raw = withUserSeparator(text);
    // Whole fields keep the same rounded text in tag and display, so no unformatted value is kept
    // behind it.
    if (fieldType == FieldWhole) {
        const QString whole = numberText(decimalValue(raw)->rounded(0));
        setControlTag(control, whole);
        setControlText(control, whole);
        return;
    }
    // The tag keeps the unformatted number with the user's separator; only the display gets the
    // format.
    setControlTag(control, raw);
    setControlText(control, FormatValue(raw, lostFocusFormat(fieldType)));
}

void leavePercentField(QWidget *control)
{
    const QString text = typedNumber(control);
    if (text.isEmpty())
        return;
    // Read with the same separator rule as the other number fields, so "12.5" is 12,5 %.
    const float fraction = float(*numberValue(withUserSeparator(text))) / 100.0f;
    if (!std::isfinite(fraction))
        throw OrvaneError(kErrOverflow, QStringLiteral("Overflow"));
    // The tag is stored at single precision.
    const double tag = toSingle(fraction);
    setControlTag(control, tag);
    setControlText(control, FormatValue(tag, fieldFormat(FieldPercent)));
}

// Non-editable combos and list widgets keep their tag. An editable combo selects the item whose
// text it holds, if one matches. Every other control has its tag cleared, so its text alone is its
// value.
void leaveTextField(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (!combo->isEditable())
            return;
        const QString text = combo->currentText();
        if (text.trimmed().isEmpty()) {
            // Clearing the current item can change the edit text, so the typed text is put back
            // after it.
            combo->setCurrentIndex(-1);
            combo->setEditText(text);
            return;
        }
        const int index = combo->findText(text);
        if (index >= 0)
            combo->setCurrentIndex(index);
        return;
    }
    if (qobject_cast<QListWidget *>(control))
        return;
    setControlTag(control, QVariant());
}

class FieldFocusWatcher : public QObject {
public:
    FieldFocusWatcher(QWidget *control, int fieldType) : QObject(control), m_fieldType(fieldType)
    {
        setObjectName(QStringLiteral("orvaneFieldFocusWatcher"));
        control->installEventFilter(this);
    }
    void setFieldType(int fieldType) { m_fieldType = fieldType; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Skips focus that moves only because a window was activated or a popup opened, so neither
        // reformats the field.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        auto *control = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::FocusOut) {
            FieldLostFocus(control, m_fieldType);
            // Always returns false, so the control still gets its own focus events.
            return false;
        }
        FieldGotFocus(control, m_fieldType);
        // The click that brings the focus moves the cursor afterwards and drops the selection.
        if (reason == Qt::MouseFocusReason) {
            if (auto *edit = qobject_cast<QLineEdit *>(control); edit && edit->hasSelectedText())
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
        return false;
    }

private:
    int m_fieldType;
};

} // namespace

void FieldGotFocus(QWidget *control, int fieldType)
{
    if (!control)
        return;
    // Date fields select their text only in text-style controls. A date edit is left as it is.
    if (fieldType == FieldDate) {
        if (qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control) ||
            qobject_cast<QTextEdit *>(control))
            selectAll(control);
        return;
    }
    if (fieldType == FieldText) {
        selectAll(control);
        return;
    }
    switch (fieldType) {
    case FieldNumber2:
    case FieldEuro2:
    case FieldPercent:
    case FieldWhole:
    case FieldEuro3:
    case FieldNumber3:
    case FieldEuro4:
        break;
    default:
        return;
    }

    const QVariant tag = controlTag(control);
    // An empty tag resets both tag and text, so editing starts from a blank field.
    if (isEmptyValue(tag)) {
        setControlTag(control, QVariant());
        setControlText(control, QString());
        return;
    }
    switch (fieldType) {
    case FieldPercent: {
        const auto number = numberValue(tag);
        // A tag of 0.125 is shown as 12.5 for editing, multiplied at single precision.
        showForEditing(control, number ? singleText(float(*number) * 100.0f) : valueText(tag));
        break;
    }
    case FieldWhole: {
        const QString whole = roundedText(tag, 0);
        // The tag itself is replaced by the rounded text before editing starts.
        setControlTag(control, whole);
        showForEditing(control, whole);
        break;
    }
    case FieldEuro3:
    case FieldNumber3:
        showForEditing(control, roundedText(tag, 3));
        break;
    case FieldEuro4:
        showForEditing(control, roundedText(tag, 4));
        break;
    // FieldNumber2 and FieldEuro2 show their value text unrounded.
    default:
        showForEditing(control, valueText(tag));
        break;
    }
}

void FieldLostFocus(QWidget *control, int fieldType)
{
    if (!control)
        return;
    try {
        switch (fieldType) {
        case FieldNumber2:
        case FieldEuro2:
        case FieldWhole:
        case FieldEuro3:
        case FieldNumber3:
        case FieldEuro4:
            leaveNumberField(control, fieldType);
            break;
        case FieldPercent:
            leavePercentField(control);
            break;
        case FieldText:
            leaveTextField(control);
            break;
        default:
            break;
        }
    } catch (const OrvaneError &e) {
        // Errors end up as messages, so no exception leaves the focus handling or the event filter
        // that calls it.
        ui().message(e.description(), MsgIcon::None, QStringLiteral("OrvaneManager"));
    } catch (const std::exception &e) {
        ui().message(QString::fromLocal8Bit(e.what()), MsgIcon::None, QStringLiteral("OrvaneManager"));
    }
}

void WatchFieldFocus(QWidget *control, int fieldType)
{
    if (!control)
        return;
    // Only direct children are searched, so a watcher on a nested widget is not taken. A second
    // call changes the existing watcher's field type instead of adding a second filter.
    auto *existing =
        control->findChild<QObject *>(QStringLiteral("orvaneFieldFocusWatcher"), Qt::FindDirectChildrenOnly);
    if (auto *watcher = dynamic_cast<FieldFocusWatcher *>(existing))
        watcher->setFieldType(fieldType);
    else
        new FieldFocusWatcher(control, fieldType);
}

} // namespace orvane
