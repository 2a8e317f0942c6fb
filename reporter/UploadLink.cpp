/*
 * TCP link to the collection server. open waits in a local event loop until the socket is
 * connected, has failed or has timed out. send encodes a message to the single-byte code page and
 * counts it only if written whole. waitByClock spaces messages by the wall clock while events keep
 * running.
 */
#include "reporter/UploadLink.h"

#include "foundation/services/Clock.h"
#include "reporter/UploadMessage.h"

#include <QEventLoop>
#include <QTimer>

namespace orvane {

UploadLink::UploadLink(QObject *parent) : QObject(parent) {}

UploadLink::~UploadLink()
{
    close();
}

bool UploadLink::open(const ServerAddress &server)
{
    // A previous connection or attempt is dropped first, so connectToHost starts from an
    // unconnected socket.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    m_socket.connectToHost(server.host, server.port);
    // connectToHost may already have connected or failed; the wait is needed only while lookup or
    // connecting is still under way.
    if (m_socket.state() != QAbstractSocket::ConnectedState &&
        m_socket.state() != QAbstractSocket::UnconnectedState) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(&m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        // A refused or unresolvable server is known at once; no need to sit out the wait.
        connect(&m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        limit.start(server.waitMs);
        loop.exec();
    }
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        return true;
    // After a timeout the attempt still in progress is aborted, leaving the socket unconnected.
    m_socket.abort();
    return false;
}

bool UploadLink::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool UploadLink::send(const QString &message)
{
    if (!isOpen())
        return false;
    const QByteArray bytes = UploadMessage::encode(message);
    // A failed write (-1) or a short one counts as not sent.
    if (m_socket.write(bytes) != bytes.size())
        return false;
    // Into the system's buffers now: the window, and with it the socket, may go at once.
    m_socket.flush();
    return true;
}

void UploadLink::close()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.flush();
        m_socket.disconnectFromHost();
    }
}

void UploadLink::waitByClock(qint64 ms)
{
    // Milliseconds are dropped from both ends. With ms 0 the loop ends at the next whole second,
    // anywhere up to one second after start.
    const auto wholeSeconds = [] {
        QDateTime t = clock().now();
        return t.addMSecs(-t.time().msec());
    };
    const QDateTime start = wholeSeconds();
    QEventLoop loop;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (start.msecsTo(wholeSeconds()) > ms)
            loop.quit();
    });
    // The clock is checked every 50 ms, so the end can come up to one tick late.
    tick.start(50);
    loop.exec();
}

} // namespace orvane
