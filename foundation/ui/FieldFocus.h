#pragma once

class QWidget;

namespace orvane {

// Entering a number field shows its raw value (from "Tag") for editing; leaving it stores
// the typed number in "Tag" and shows it formatted again. Errors are shown in a message box.
void FieldGotFocus(QWidget *control, int fieldType);
void FieldLostFocus(QWidget *control, int fieldType);

// Runs FieldGotFocus and FieldLostFocus as the control gains and loses the keyboard focus.
// Switching to another window or opening a pop-up does not count as leaving the field.
void WatchFieldFocus(QWidget *control, int fieldType);

} // namespace orvane
