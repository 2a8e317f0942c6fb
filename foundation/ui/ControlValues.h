#pragma once

#include <QString>
#include <QVariant>

class QWidget;

namespace orvane {

// Field type codes: how a control shows a value and reads it back.
enum FieldType {
    FieldGeneral = 0,
    FieldDate = 1,
    FieldNumber2 = 2,
    FieldText = 3,
    FieldEuro2 = 4,
    FieldPercent = 5,
    FieldWhole = 6,
    FieldEuro3 = 7,
    FieldNumber3 = 8,
    FieldDateTime = 9,
    FieldEuro4 = 10,
};

// Controls keep the raw value behind their display in the dynamic property "Tag".
// Widgets: QLineEdit (text box; with an input mask, a masked edit field), QPlainTextEdit and
// QTextEdit (multi-line text boxes), QLabel, QComboBox (not editable: drop-down list;
// editable: drop-down; property "comboStyle" == "simple": simple), QListWidget, QCheckBox,
// QRadioButton, QDateTimeEdit (01-01-1900 means no date). Items carry their row id as a
// whole number in Qt::UserRole.
inline constexpr const char *kTagProperty = "Tag";

QVariant controlTag(const QWidget *control);
void setControlTag(QWidget *control, const QVariant &value);
// The text the user edits: a text box's text, a label's caption, an editable combo's text.
QString controlText(const QWidget *control);
void setControlText(QWidget *control, const QString &text);
// The display format of a field type ("#,##0.00;- #,##0.00" for 2); empty for the others.
QString fieldFormat(int fieldType, bool onLabel = false);

void SetControlValue(QWidget *control, const QVariant &value, int fieldType);
QString ControlSqlValue(QWidget *control, int fieldType);
void ApplyFieldFormat(QWidget *control, int fieldType);

} // namespace orvane
