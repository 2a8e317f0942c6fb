#pragma once

#include <QFrame>

class QPushButton;

namespace orvane {

class AppSession;
class ColumnShares;
class MainHost;
class MainStatsPane;
class RequestQueues;

// The lower part of the main window (Frame2): the queues' tab strip with the search button,
// and the request list with the statistics pane over it while its tab is selected.
class MainQueueFrame : public QFrame {
    Q_OBJECT

public:
    MainQueueFrame(MainHost &host, const AppSession &session, QWidget *parent);

    // The search opens what it finds: shown with the main server link, usable with an editor.
    void showMainLinkUp(bool up);
    void showLicLinkUp(bool up);

    QPushButton *Command1() const { return m_Command1; }
    RequestQueues *queues() const { return m_queues; }
    MainStatsPane *stats() const { return m_stats; }
    ColumnShares *shares() const { return m_shares; }

private:
    QPushButton *m_Command1;
    RequestQueues *m_queues;
    MainStatsPane *m_stats;
    ColumnShares *m_shares;
};

} // namespace orvane
