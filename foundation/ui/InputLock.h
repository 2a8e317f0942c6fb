#pragma once

class QWidget;

namespace orvane {

// A locked control keeps its value: the mouse, the wheel and the keys that would change it
// do nothing, while Tab and Shift+Tab still move on and the control still takes the focus.
// A line edit becomes read-only instead, so that its text can still be selected and copied.
void lockInput(QWidget *control);
bool isInputLocked(const QWidget *control);

} // namespace orvane
