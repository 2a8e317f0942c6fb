#pragma once

#include "remote/AgentProtocol.h"

#include <QAbstractSocket>
#include <QObject>

class QTcpSocket;

namespace orvane {

// One link to the agent on an end user's workstation: it connects, sends requests, takes
// each arriving block as one reply and reports what happens. A link that failed is not
// reused: the next send connects again.
class AgentSession : public QObject {
    Q_OBJECT
public:
    explicit AgentSession(QObject *parent = nullptr);
    ~AgentSession() override;

    // Drops any earlier link and connects to `address` on the agent port of the settings.
    void open(const QString &address);
    // Connected, and nothing has failed since the last open.
    bool isUsable() const;
    QAbstractSocket::SocketState state() const;
    void send(agent::RequestKind kind, const QString &technician, const QString &observations);
    // Our own close: nothing more is reported from this link, the one who closes knows.
    void closeQuietly();

Q_SIGNALS:
    void connected();
    void replied(const orvane::agent::Reply &reply);
    void closed();
    void failed(const QString &errorString);

private:
    void onError(QAbstractSocket::SocketError error);

    QTcpSocket *m_socket;
    bool m_failed = false;
    bool m_quiet = false;
};

} // namespace orvane
