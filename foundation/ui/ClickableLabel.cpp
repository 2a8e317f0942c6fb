/*
 * A label that emits clicked() from the mouse or the keyboard. The constructor makes it bold,
 * optionally underlined, with a pointing cursor and Tab focus, and takes its text as its
 * accessible name.
 */
#include "foundation/ui/ClickableLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace orvane {

ClickableLabel::ClickableLabel(const QString &text, QWidget *parent, bool underlined) : QLabel(text, parent)
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(underlined);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    // A link the keyboard can reach and follow like a button.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside the label clicks, so a press dragged off it does nothing;
    // the event still goes on to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        Q_EMIT clicked();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

} // namespace orvane
