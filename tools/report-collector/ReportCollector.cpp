#include "tools/report-collector/ReportCollector.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <cstdio>

namespace orvane {

namespace {
const char *const kFieldNames[UploadMessage::kFieldCount] = {"time",  "user",      "application", "module",
                                                             "class", "procedure", "description"};
}

ReportCollector::ReportCollector(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ReportCollector::accept);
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

void ReportCollector::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_streams.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            read(socket);
            const QByteArray rest = m_streams.value(socket).pending();
            if (!rest.isEmpty())
                std::fprintf(stderr, "report-collector: %lld bytes without a whole message dropped\n",
                             static_cast<long long>(rest.size()));
            m_streams.remove(socket);
            socket->deleteLater();
        });
    }
}

void ReportCollector::read(QTcpSocket *socket)
{
    UploadStreamSplitter &stream = m_streams[socket];
    stream.feed(socket->readAll());
    const QString peer =
        socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
    while (const std::optional<QStringList> fields = stream.next()) {
        const QByteArray line = toJsonLine(*fields, peer, QDateTime::currentDateTime());
        if (m_output.isOpen()) {
            m_output.write(line);
            m_output.flush();
        }
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

} // namespace orvane
