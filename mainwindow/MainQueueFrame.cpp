/*
 * Builds the lower frame: the search button, the request queues and the statistics pane. The
 * queues' tab strip and the button share a row above one grid cell holding both the request list
 * and the pane. Everything starts hidden. The list's accessible name follows the selected tab.
 * showMainLinkUp and showLicLinkUp pass each link's state on to the button, the queues and the
 * pane.
 */
#include "mainwindow/MainQueueFrame.h"

#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/ColumnShares.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/MainStatsPane.h"
#include "mainwindow/QueueRow.h"
#include "mainwindow/RequestQueues.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvane {

MainQueueFrame::MainQueueFrame(MainHost &host, const AppSession &session, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame2"));
    m_Command1 = new QPushButton(QStringLiteral("Procurar"), this);
    m_Command1->setObjectName(QStringLiteral("Command1"));
    m_Command1->setIcon(mainPicture("search"));
    m_queues = new RequestQueues(host, session, this);
    m_stats = new MainStatsPane(this);
    ReportList *list = m_queues->ListView2();
    // Shares for columns 3 to 6 add up to 1.0 (0.3 + 0.2 + 0.1 + 0.4).
    m_shares = new ColumnShares(list->header());
    m_shares->setShare(3, 0.3);
    m_shares->setShare(4, 0.2);
    m_shares->setShare(5, 0.1);
    m_shares->setShare(6, 0.4);
    // The queue list is named after the queue it shows.
    QTabBar *tabs = m_queues->TabStrip1();
    auto nameQueue = [list, tabs] {
        // Uses the tab's data rather than its visible text.
        list->setAccessibleName(tabs->tabData(tabs->currentIndex()).toString());
    };
    // Called once here so the list is named before the first tab change.
    nameQueue();
    connect(tabs, &QTabBar::currentChanged, this, nameQueue);
    for (const auto &[icon, description] : QueueRow::iconDescriptions())
        list->setIconDescription(icon, description);

    auto *head = new QHBoxLayout;
    head->addWidget(tabs, 1);
    head->addWidget(m_Command1, 0, Qt::AlignRight);
    // The statistics pane lies over the request list while its tab is selected.
    auto *pane = new QGridLayout;
    pane->addWidget(list, 0, 0);
    // Both widgets sit in cell (0,0) and overlap; which one is visible decides what shows.
    pane->addWidget(m_stats, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(head);
    layout->addLayout(pane, 1);

    // Until the links are up and a technician has logged in, nothing of it shows.
    m_Command1->hide();
    tabs->hide();
    list->hide();
}

void MainQueueFrame::showMainLinkUp(bool up)
{
    m_Command1->setVisible(up);
    // Visibility and enablement are separate: with the link up but no editor installed, the button
    // shows but is disabled.
    m_Command1->setEnabled(bool(editorOpener()));
}

void MainQueueFrame::showLicLinkUp(bool up)
{
    // This link's state goes to both the queues and the pane, so the two follow it together.
    m_queues->showLinkUp(up);
    m_stats->showLinkUp(up);
}

} // namespace orvane
