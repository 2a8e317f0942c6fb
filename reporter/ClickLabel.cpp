/*
 * Shows a label in bold with a hand cursor and emits clicked when the left button is released over
 * it.
 */
#include "reporter/ClickLabel.h"

#include <QMouseEvent>

namespace orvane {

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press inside followed by a release outside the rect gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace orvane
