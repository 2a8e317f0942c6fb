#pragma once

#include "reporter/UploadMessage.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>

class QTcpSocket;

namespace orvane {

// Receives uploaded error reports: each message of seven fields becomes one JSON line,
// appended to the output file (when one is given) and written to standard output.
class ReportCollector : public QObject {
    Q_OBJECT
public:
    explicit ReportCollector(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    bool setOutput(const QString &path);

    static QByteArray toJsonLine(const QStringList &fields, const QString &peer, const QDateTime &received);

private:
    void accept();
    void read(QTcpSocket *socket);

    QTcpServer m_server;
    QFile m_output;
    QHash<QTcpSocket *, UploadStreamSplitter> m_streams;
};

} // namespace orvane
