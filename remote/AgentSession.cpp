/*
 * Wraps one QTcpSocket to the workstation agent and turns its events into connected, replied,
 * closed and failed signals. open clears the quiet and failed flags and reconnects. closeQuietly
 * silences every later signal from the link. onError records a failure, which makes isUsable false
 * even while the socket still reports itself connected.
 */
#include "remote/AgentSession.h"

#include "remote/RemoteSettings.h"

#include <QTcpSocket>

namespace orvane {

AgentSession::AgentSession(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    m_socket->setObjectName(QStringLiteral("Winsock1"));
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        if (!m_quiet)
            Q_EMIT connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        // Whatever bytes are buffered at this moment are parsed as one reply. The read happens
        // even when quiet, so the buffer is emptied either way.
        const QByteArray block = m_socket->readAll();
        if (!m_quiet)
            Q_EMIT replied(agent::parseReply(block));
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_quiet)
            Q_EMIT closed();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, &AgentSession::onError);
}

AgentSession::~AgentSession()
{
    // The socket closes as our child, after whoever listens may be gone.
    disconnect(m_socket, nullptr, this, nullptr);
}

void AgentSession::open(const QString &address)
{
    // Both flags are cleared so that a new link reports again and can be usable again.
    m_failed = false;
    m_quiet = false;
    m_socket->abort();
    m_socket->connectToHost(address, RemoteSettings::load().agentPort);
}

bool AgentSession::isUsable() const
{
    return !m_failed && m_socket->state() == QAbstractSocket::ConnectedState;
}

QAbstractSocket::SocketState AgentSession::state() const
{
    return m_socket->state();
}

void AgentSession::send(agent::RequestKind kind, const QString &technician, const QString &observations)
{
    // The bytes are written whatever the socket state is; callers check isUsable or state first.
    m_socket->write(agent::request(kind, technician, observations));
}

void AgentSession::closeQuietly()
{
    // A socket that is still connecting or already closed is left as it is, and m_quiet stays
    // unchanged.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_quiet = true;
    m_socket->close();
}

void AgentSession::onError(QAbstractSocket::SocketError error)
{
    // A peer that closes is not a failure: the close event tells it.
    if (m_quiet || error == QAbstractSocket::RemoteHostClosedError)
        return;
    // Once set, the failure stays until the next open, so isUsable keeps returning false.
    m_failed = true;
    Q_EMIT failed(m_socket->errorString());
}

} // namespace orvane
