#pragma once

#include <QList>
#include <QObject>
#include <QPoint>

namespace orvane {

class ReportList;

// When the context menus of the window's lists open: on the right button's release over a
// list, with whether a row was clicked first, and from the keyboard (menu key, Shift+F10)
// at the selected row. The pointer's own context-menu event is swallowed, so a menu never
// opens twice.
class MainListMenus : public QObject {
    Q_OBJECT

public:
    MainListMenus(const QList<ReportList *> &lists, QObject *parent);

    // A row was clicked since the last menu; the menus' "open" items depend on it.
    bool itemClicked() const { return m_itemClicked; }
    void setItemClicked(bool on) { m_itemClicked = on; }

Q_SIGNALS:
    void menuRequested(orvane::ReportList *list, bool onRow, const QPoint &at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void request(ReportList *list, bool onRow, const QPoint &at);

    QList<ReportList *> m_lists;
    bool m_itemClicked = false;
};

} // namespace orvane
