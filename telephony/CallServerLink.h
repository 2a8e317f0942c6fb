#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QTcpSocket;
class QWidget;

namespace orvane {

// The header controls that show the state of the call-server link.
struct CallServerLinkView {
    QLabel *Label_ISDN = nullptr;
    QWidget *Label_ISDN_Status = nullptr; // "Estabelecer ligação", shown while the link is down
};

// The main window's TCP link to the ISDN call server: connects, registers the
// workstation's "MSNs", is supervised by the 400 ms timer (reconnecting every 30th
// tick) and turns every chunk of 10 characters or more into a call notification.
class CallServerLink : public QObject {
    Q_OBJECT

public:
    static constexpr int kTicksPerCheck = 30;
    static constexpr int kMinNotification = 10;

    explicit CallServerLink(const CallServerLinkView &view, QObject *parent = nullptr);
    ~CallServerLink() override;

    // Runs on each notification (the call log reloads and the window comes forward).
    void setNotificationHandler(std::function<void()> handler);

    void ReStart();
    void mnConnect_Click();
    void mnDesligar_Click();
    void Timer1_Timer();

    QTcpSocket *Winsock1() const { return m_Winsock1; }
    QString server() const { return m_server; }
    QString port() const { return m_port; }
    bool registered() const { return m_registered; }
    int tickCount() const { return m_ticks; }

private:
    void Winsock1_Close();
    void Winsock1_DataArrival();
    void closeSocket();
    bool socketClosed() const;
    bool socketConnected() const;
    void showState(const QString &caption, bool linkShown);

    CallServerLinkView m_view;
    QTcpSocket *m_Winsock1;
    std::function<void()> m_notify;
    QString m_server;
    QString m_port;
    bool m_registered = false;
    bool m_missingMsnsReported = false;
    bool m_closingOurselves = false;
    int m_ticks = 0;
};

} // namespace orvane
