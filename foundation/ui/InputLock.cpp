/*
 * Locks a control against changes: it sets a "locked" property, then either makes a line edit
 * read-only or installs an event filter on any other widget. The filter swallows mouse, wheel and
 * key events.
 */
#include "foundation/ui/InputLock.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace orvane {

namespace {

const char *const kLockedProperty = "locked";

class LockFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Every other key is eaten, but Tab and Shift+Tab still reach the widget, so the focus
            // can move on.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void lockInput(QWidget *control)
{
    // A second call returns here, so a widget never gets a second filter.
    if (isInputLocked(control))
        return;
    control->setProperty(kLockedProperty, true);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setReadOnly(true);
    else
        control->installEventFilter(new LockFilter(control));
}

bool isInputLocked(const QWidget *control)
{
    return control->property(kLockedProperty).toBool();
}

} // namespace orvane
