/*
 * Collects error reports sent over TCP. Each accepted socket gets a Connection holding its stream
 * splitter and two single-shot timers, kept in a hash keyed by the socket. Bytes go from readyRead
 * into the splitter, and drain turns each whole seven-field message into a compact JSON line,
 * written to the output file when it is open and to standard output. The settle timer lets a
 * trailing message count as finished after a pause, the idle timer drops silent peers, and the
 * size limit drops peers that never finish a message. A Connection leaves the hash and is freed
 * only in the disconnected handler.
 */
#include "tools/report-collector/ReportCollector.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

namespace orvane {

namespace {
// The order of these keys is the order of the fields within a message.
const char *const kFieldNames[UploadMessage::kFieldCount] = {"time",  "user",      "application", "module",
                                                             "class", "procedure", "description"};
}

struct ReportCollector::Connection {
    QTcpSocket *socket = nullptr;
    QString peer;
    UploadStreamSplitter stream;
    QTimer settle;
    QTimer idle;
};

ReportCollector::ReportCollector(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ReportCollector::accept);
}

ReportCollector::~ReportCollector()
{
    qDeleteAll(m_connections);
}

bool ReportCollector::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

bool ReportCollector::setOutput(const QString &path)
{
    m_output.setFileName(path);
    return m_output.open(QIODevice::Append);
}

QByteArray ReportCollector::toJsonLine(const QStringList &fields, const QString &peer,
                                       const QDateTime &received)
{
    QJsonObject o;
    for (int i = 0; i < UploadMessage::kFieldCount; ++i)
        o.insert(QLatin1String(kFieldNames[i]), fields.value(i));
    o.insert(QLatin1String("peer"), peer);
    o.insert(QLatin1String("received"), received.toString(Qt::ISODate));
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

void ReportCollector::log(const Connection &c, const QString &text) const
{
    std::fprintf(stderr, "report-collector: %s: %s\n", qPrintable(c.peer), qPrintable(text));
    std::fflush(stderr);
}

void ReportCollector::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *c = new Connection;
        c->socket = socket;
        // The "address:port" text tags every log line and goes into each JSON line as "peer".
        c->peer = socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
        c->settle.setSingleShot(true);
        c->idle.setSingleShot(true);
        m_connections.insert(socket, c);
        // The lambdas hold the raw Connection pointer; this works because the object is deleted
        // only later, in the disconnected handler.
        connect(&c->settle, &QTimer::timeout, this, [this, c] { drain(*c, true); });
        connect(&c->idle, &QTimer::timeout, this, [this, c] {
            drop(*c, QStringLiteral("idle for %1 s, connection dropped").arg(m_idleSeconds));
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { read(*c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take() removes the entry, so a second disconnected signal for the same socket finds
            // nothing and returns.
            Connection *gone = m_connections.take(socket);
            if (!gone)
                return;
            // The last bytes are fed and drained as settled, so a final message that no pause
            // completed is still written.
            gone->stream.feed(socket->readAll());
            drain(*gone, true);
            const QByteArray rest = gone->stream.pending();
            if (!rest.isEmpty())
                log(*gone, QStringLiteral("%1 bytes without a whole message dropped").arg(rest.size()));
            gone->settle.stop();
            gone->idle.stop();
            socket->deleteLater();
            // Not at once: this may run inside one of its own timers' signals.
            QTimer::singleShot(0, this, [gone] { delete gone; });
        });
        // The idle timer starts at accept, so a peer that never sends is dropped as well; each
        // read restarts it.
        c->idle.start(m_idleSeconds * 1000);
    }
}

void ReportCollector::read(Connection &c)
{
    c.stream.feed(c.socket->readAll());
    c.idle.start(m_idleSeconds * 1000);
    // Whole messages are drained first, and the size limit is then checked only against the bytes
    // that remain.
    drain(c, false);
    if (c.stream.pending().size() > m_maxMessage) {
        drop(c, QStringLiteral("more than %1 bytes without a whole message, connection dropped")
                    .arg(m_maxMessage));
        return;
    }
    if (!c.stream.pending().isEmpty())
        c.settle.start(kSettleMs);
}

void ReportCollector::drain(Connection &c, bool settled)
{
    while (const std::optional<UploadStreamSplitter::Piece> piece = c.stream.next(settled)) {
        if (!piece->message) {
            log(c, QStringLiteral("skipped %1 fields that make no message of seven (a \"#\" inside a field?)")
                       .arg(piece->fields.size()));
            continue;
        }
        // The "received" time is the local time at which the message is drained.
        const QByteArray line = toJsonLine(piece->fields, c.peer, QDateTime::currentDateTime());
        if (m_output.isOpen()) {
            m_output.write(line);
            // Flushing after every line keeps the file current with each report as it is written.
            m_output.flush();
        }
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

void ReportCollector::drop(Connection &c, const QString &why)
{
    log(c, why);
    c.settle.stop();
    c.idle.stop();
    // abort() says "disconnected" at once, which frees the connection.
    c.socket->abort();
}

} // namespace orvane
