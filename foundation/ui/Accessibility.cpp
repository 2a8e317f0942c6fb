/*
 * Gives widgets names a screen reader can say, and finds the controls that still lack one.
 * accessibleText strips mnemonic markers from a caption; setAccessibleFromLabel and
 * applyTooltipNames put its result on a label's buddy control and on toolbar buttons. The two
 * checks walk a window's child widgets and report the input controls and tool buttons that no
 * accessible name, buddy label or caption of their own would announce. Both checks count only
 * widgets whose own window is the one passed in, so separate top-level windows among its children
 * are left out.
 */
#include "foundation/ui/Accessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace orvane {

namespace {

// The widget kinds counted as input controls, both when listing unnamed inputs and when finding
// compound controls; a type not listed here is never reported.
bool isInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QCheckBox *>(w) ||
           qobject_cast<const QRadioButton *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

// Inside another input control up to the window (the date box's editor, the list's popup).
bool isPartOfInput(const QWidget *w, const QWidget *window)
{
    // Starts at the parent so the widget does not count as its own container, and stops at the
    // window so a window that is itself an input type does not turn every child into a part.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (isInput(p))
            return true;
    }
    return false;
}

} // namespace

QString accessibleText(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    // Example: "&Guardar && sair" gives "Guardar & sair". A lone "&" is skipped, and for "&&" the
    // index steps past the first so only the second is appended. A trailing "&" is dropped as
    // well.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        out.append(caption.at(i));
    }
    return out;
}

void setAccessibleFromLabel(QWidget *control, QLabel *label)
{
    label->setBuddy(control);
    control->setAccessibleName(accessibleText(label->text()));
}

void applyTooltipNames(QToolBar *toolbar)
{
    for (QAction *action : toolbar->actions()) {
        auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action));
        if (!button)
            continue;
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(accessibleText(action->toolTip()));
        button->setFocusPolicy(Qt::TabFocus);
    }
}

QList<QWidget *> inputsWithoutName(QWidget *window)
{
    QList<QWidget *> named;
    // A label whose text is only a marker or spaces names nothing, so its buddy is not counted as
    // named.
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() && !accessibleText(label->text()).trimmed().isEmpty())
            named.append(label->buddy());
    }
    QList<QWidget *> missing;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!isInput(w) || w->window() != window || isPartOfInput(w, window))
            continue;
        if (!w->accessibleName().trimmed().isEmpty() || named.contains(w))
            continue;
        // A check box or option button with a caption names itself.
        if (auto *button = qobject_cast<QAbstractButton *>(w);
            button && !accessibleText(button->text()).trimmed().isEmpty())
            continue;
        missing.append(w);
    }
    return missing;
}

QList<QWidget *> toolButtonsWithoutName(QWidget *window)
{
    QList<QWidget *> missing;
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        if (button->window() != window || button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            continue;
        // A button counts as showing no text when it has none or its style shows only the icon; it
        // is reported only if it also has no accessible name.
        if (button->text().trimmed().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            if (button->accessibleName().trimmed().isEmpty())
                missing.append(button);
        }
    }
    return missing;
}

} // namespace orvane
