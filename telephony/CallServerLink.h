#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;

namespace orvane {

// The main window's TCP link to the ISDN call server: connects, registers the
// workstation's "MSNs", is supervised by the 400 ms timer (reconnecting every 30th
// tick) and turns every chunk of 10 characters or more into a call notification. What the
// header shows of it (a caption, and whether the link to reconnect is offered) is state here.
class CallServerLink : public QObject {
    Q_OBJECT

public:
    static constexpr int kTicksPerCheck = 30;
    static constexpr int kMinNotification = 10;

    explicit CallServerLink(QObject *parent = nullptr);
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
    QString caption() const { return m_caption; }
    bool reconnectOffered() const { return m_reconnectOffered; }

Q_SIGNALS:
    void stateShown(const QString &caption, bool reconnectOffered);

private:
    void Winsock1_Close();
    void Winsock1_DataArrival();
    void closeSocket();
    bool socketClosed() const;
    bool socketConnected() const;
    void showState(const QString &caption, bool reconnectOffered);

    QString m_caption;
    bool m_reconnectOffered = false;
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
