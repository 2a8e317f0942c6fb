#pragma once

#include <QObject>

class QWidget;

namespace orvane {

class AppSession;
class RequestQueues;

// The main window's keys. F5 asks for the focused list's refresh. Ctrl+N and Ctrl+F ask
// for a new request and the search where a request editor is installed; Ctrl+1 to Ctrl+8,
// Ctrl+Tab and Ctrl+Shift+Tab (or Ctrl+PageDown / PageUp) choose the queue. The queue keys
// do nothing until the queues can be worked, as the pointer cannot reach them then either.
class MainShortcuts : public QObject {
    Q_OBJECT

public:
    MainShortcuts(QWidget *window, const AppSession &session, RequestQueues &queues);

Q_SIGNALS:
    void refreshFocused();
    void newRequest();
    void search();

private:
    void step(int by);

    const AppSession &m_session;
    RequestQueues &m_queues;
};

} // namespace orvane
