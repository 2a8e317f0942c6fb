/*
 * Creates window-wide QShortcut objects whose activation either emits a signal for the window to
 * act on or selects a queue tab through RequestQueues. Every key except F5 first checks the
 * session's canWork(), and Ctrl+N and Ctrl+F also need an editor opener.
 */
#include "mainwindow/MainShortcuts.h"

#include "foundation/ui/MainHost.h"
#include "mainwindow/AppSession.h"
#include "mainwindow/QueueQueries.h"
#include "mainwindow/RequestQueues.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace orvane {

MainShortcuts::MainShortcuts(QWidget *window, const AppSession &session, RequestQueues &queues)
    : QObject(window), m_session(session), m_queues(queues)
{
    auto shortcut = [this, window](const QKeySequence &keys, auto slot) {
        // Each QShortcut is parented to the window, so it lives as long as the window.
        connect(new QShortcut(keys, window), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_F5), [this] { Q_EMIT refreshFocused(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        if (m_session.canWork() && editorOpener())
            Q_EMIT newRequest();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (m_session.canWork() && editorOpener())
            Q_EMIT search();
    });
    // Tabs are numbered from 1; Key_0 + tab gives Ctrl+1 up to Ctrl+kTabCount because Qt's digit
    // key codes are consecutive.
    for (int tab = 1; tab <= QueueQueries::kTabCount; ++tab) {
        shortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + tab))), [this, tab] {
            if (m_session.canWork())
                m_queues.selectTab(tab);
        });
    }
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        shortcut(keys, [this] { step(1); });
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        shortcut(keys, [this] { step(-1); });
}

// Round from the last queue to the first, as in any tabbed window.
void MainShortcuts::step(int by)
{
    if (!m_session.canWork())
        return;
    const int count = QueueQueries::kTabCount;
    // Adding count keeps the left operand non-negative, since % keeps a negative sign in C++. With
    // 8 tabs, tab 8 stepped by +1 gives (7+1+8)%8+1 = 1, and tab 1 stepped by -1 gives (0-1+8)%8+1
    // = 8.
    m_queues.selectTab((m_queues.selectedTab() - 1 + by + count) % count + 1);
}

} // namespace orvane
