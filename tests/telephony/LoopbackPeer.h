/*
 * Declares the loopback peer. m_sockets and m_received are parallel lists indexed by connection
 * number. Through QList::value, connection() and received() give null or an empty array for an
 * unknown index. m_port stays 0 until listen succeeds.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace orvane::test {

// A call server on loopback: records each connection and what it sent.
class LoopbackPeer : public QObject {
    Q_OBJECT

public:
    LoopbackPeer();

    bool listen(quint16 port = 0);
    // Closing the server stops new connections from being accepted; the sockets already kept in
    // m_sockets are not touched.
    void stopListening() { m_server.close(); }
    quint16 port() const { return m_port; }

    int connectionCount() const { return int(m_sockets.size()); }
    QTcpSocket *connection(int i) const { return m_sockets.value(i); }
    QByteArray received(int i) const { return m_received.value(i); }
    bool isOpen(int i) const;
    void send(int i, const QByteArray &data);

private:
    QTcpServer m_server;
    quint16 m_port = 0;
    QList<QTcpSocket *> m_sockets;
    QList<QByteArray> m_received;
};

} // namespace orvane::test
