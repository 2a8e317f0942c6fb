#pragma once

#include <QList>
#include <QString>

class QLabel;
class QToolBar;
class QWidget;

namespace orvane {

// The caption as a screen reader should say it: mnemonic markers removed, "&&" kept as "&".
QString accessibleText(const QString &caption);

// Makes the label the control's buddy (its "&" mnemonic, if any, then reaches the control)
// and names the control after it: on Linux a combo box otherwise reads out its current
// entry instead of its label.
void setAccessibleFromLabel(QWidget *control, QLabel *label);

// Toolbar keys show only an icon: each takes its tooltip as its name, and Tab focus so the
// keyboard reaches it (a toolbar's buttons take no focus by default).
void applyTooltipNames(QToolBar *toolbar);

// Input controls of the window that assistive technology could not name: no accessible
// name, no label naming them as buddy and no caption of their own. The parts of a
// compound control (the editor inside a date box or an editable list) are not counted.
QList<QWidget *> inputsWithoutName(QWidget *window);

// Tool buttons of the window with neither text nor accessible name.
QList<QWidget *> toolButtonsWithoutName(QWidget *window);

} // namespace orvane
