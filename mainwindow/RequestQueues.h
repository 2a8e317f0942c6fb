#pragma once

#include <QObject>
#include <QString>

class QTabBar;
class QWidget;

namespace orvane {

class AppSession;
class ColumnLayout;
class MainHost;
class ReportList;

// The request queues: the tab strip with its counters, the request list, their refresh,
// and the ways a request is opened from them (new, open, the two searches). The window
// that hosts them lays the two controls out and owns the menus; everything the queues
// need of it comes through MainHost, so they can be driven without the whole window.
class RequestQueues : public QObject {
    Q_OBJECT

public:
    // The queues are read only while the session's application database link is usable.
    // The tab strip and the list are created as children of parent.
    RequestQueues(MainHost &host, const AppSession &session, QWidget *parent);

    QTabBar *TabStrip1() const { return m_TabStrip1; }
    ReportList *ListView2() const { return m_ListView2; }
    // The list's columns as the logged-in user keeps them.
    ColumnLayout *columns() const { return m_columns; }

    // Follows the application database link: disabled and cleared while it is down.
    void showLinkUp(bool up);

    int selectedTab() const; // 1 to 8
    void selectTab(int tab);

    void Fill_Assist(int assistId);
    void Fill_Totais();
    void mnPedidosNovo_Click();
    void mnPedidosAbrir_Click();
    void mnPedidosProcurar_Click();
    void Command1_Click();
    // Opens the request editor; false when no editor is installed.
    bool openEditor(int assistId);

private:
    void fillQueue(int tab);
    void refreshQueueRow(int row, int assistId);
    void selectAndShow(const QString &key);
    QString userName() const;

    // Titles the queues' messages, as the main window's own.
    QString mainTitle();

    MainHost &m_host;
    const AppSession &m_session;
    QTabBar *m_TabStrip1;
    ReportList *m_ListView2;
    ColumnLayout *m_columns;
};

} // namespace orvane
