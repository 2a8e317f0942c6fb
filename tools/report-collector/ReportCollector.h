#pragma once

#include "reporter/UploadMessage.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>

class QTcpSocket;
class QTimer;

namespace orvane {

// Receives uploaded error reports: each message of seven fields becomes one JSON line,
// appended to the output file (when one is given) and written to standard output.
// A connection that sends more than a message's worth of bytes without completing one, or
// that stays silent too long, is dropped with a line on standard error; the others go on.
class ReportCollector : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kDefaultMaxMessage = 1024 * 1024;
    static constexpr int kDefaultIdleSeconds = 60;
    // A sender writes a message at once: this long without more bytes ends what it sent.
    static constexpr int kSettleMs = 200;

    explicit ReportCollector(QObject *parent = nullptr);
    ~ReportCollector() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    bool setOutput(const QString &path);
    void setMaxMessage(qsizetype bytes) { m_maxMessage = bytes; }
    void setIdleSeconds(int seconds) { m_idleSeconds = seconds; }

    static QByteArray toJsonLine(const QStringList &fields, const QString &peer, const QDateTime &received);

private:
    struct Connection;
    void accept();
    void read(Connection &c);
    void drain(Connection &c, bool settled);
    void drop(Connection &c, const QString &why);
    void log(const Connection &c, const QString &text) const;

    QTcpServer m_server;
    QFile m_output;
    qsizetype m_maxMessage = kDefaultMaxMessage;
    int m_idleSeconds = kDefaultIdleSeconds;
    QHash<QTcpSocket *, Connection *> m_connections;
};

} // namespace orvane
