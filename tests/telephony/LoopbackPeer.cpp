/*
 * Runs a TCP server on the loopback address that keeps every accepted socket and adds whatever
 * each one sends to its own buffer. Tests then read from, write to or check a connection by its
 * index. Indices follow the order of acceptance and are never reused, because both lists only
 * grow.
 */
#include "tests/telephony/LoopbackPeer.h"

#include <QTcpSocket>

namespace orvane::test {

LoopbackPeer::LoopbackPeer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // A single newConnection signal can stand for several waiting sockets, so the loop drains
        // them all.
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            const qsizetype i = m_sockets.size();
            m_sockets.append(s);
            m_received.append(QByteArray());
            // The captured index stays valid because m_sockets and m_received only ever grow
            // together. readAll is appended, so a message split into chunks ends up whole in one
            // buffer.
            connect(s, &QTcpSocket::readyRead, this, [this, s, i] { m_received[i] += s->readAll(); });
        }
    });
}

bool LoopbackPeer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Port 0 lets the system pick a free port, so serverPort gives the port that is actually in
    // use.
    m_port = m_server.serverPort();
    return true;
}

bool LoopbackPeer::isOpen(int i) const
{
    const QTcpSocket *s = m_sockets.value(i);
    return s && s->state() == QAbstractSocket::ConnectedState;
}

void LoopbackPeer::send(int i, const QByteArray &data)
{
    m_sockets.at(i)->write(data);
    m_sockets.at(i)->flush();
}

} // namespace orvane::test
