/*
 * Keeps each list's right-button release, row click and keyboard menu request in step so that each
 * request emits menuRequested exactly once, carrying whether it concerns a row. Mouse-caused
 * context-menu events on the lists' viewports are filtered out so that only the release path opens
 * a menu.
 */
#include "mainwindow/MainListMenus.h"

#include "foundation/ui/ReportList.h"

#include <QContextMenuEvent>
#include <QCursor>

namespace orvane {

MainListMenus::MainListMenus(const QList<ReportList *> &lists, QObject *parent)
    : QObject(parent), m_lists(lists)
{
    for (ReportList *list : lists) {
        // rowClicked arrives before the button's release, so the flag tells the release handler
        // whether it fell on a row.
        connect(list, &ReportList::rowClicked, this, [this] { m_itemClicked = true; });
        connect(list, &ReportList::mouseReleased, this, [this, list](Qt::MouseButton button) {
            if (button == Qt::RightButton)
                request(list, m_itemClicked, QCursor::pos());
            // Cleared after every release, so a later release over empty space does not inherit an
            // earlier row click.
            m_itemClicked = false;
        });
        list->viewport()->installEventFilter(this);
        connect(list, &ReportList::contextMenuRequested, this,
                [this, list](int row, const QPoint &at) { request(list, row >= 0, at); });
    }
}

void MainListMenus::request(ReportList *list, bool onRow, const QPoint &at)
{
    // Set for the duration of the emission so that slots reading itemClicked() see the same answer
    // as onRow.
    m_itemClicked = onRow;
    Q_EMIT menuRequested(list, onRow, at);
    m_itemClicked = false;
}

bool MainListMenus::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse-caused events are swallowed; keyboard ones reach the list, which reports them as
    // contextMenuRequested.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse) {
        for (ReportList *list : m_lists) {
            if (watched == list->viewport())
                return true; // opened on the button's release, as always
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane
