#pragma once

#include "reporter/ReportRecord.h"

#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <optional>

class QTcpSocket;
class QWidget;

namespace orvane::test {

// A report collection server on loopback that keeps what each connection sent.
class Collector : public QObject {
    Q_OBJECT
public:
    struct Message {
        int connection; // 0 for the first connection accepted
        QStringList fields;
    };

    Collector();
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    void close() { m_server.close(); }

    QList<Message> messages;
    int connections = 0;
    // Each connection is closed after this many messages; 0 keeps it open.
    int closeAfter = 0;
    // Called as each whole message arrives.
    std::function<void(const Message &)> onMessage;

private:
    QTcpServer m_server;
};

// A loopback port with nothing listening on it.
quint16 closedPort();

// Registry values of the reporter (created when missing).
void setReporterValue(const QString &name, const QString &data);
void pointReporterAt(quint16 port, int waitSeconds = 5);

// The report file's path below the current common application data folder.
QString reportFilePath();
void writeReportFile(const QStringList &lines);
// Lines of the report file as stored, or nullopt when it is missing.
std::optional<QStringList> reportFileLines();
QStringList recordLines(const QString &tag, const QString &time = QStringLiteral("2024-01-02 10:11"));

// Runs `action` on the first visible top-level window of that name, once it shows.
// The watch ends with `context`.
void whenShown(QObject *context, const QString &objectName, std::function<void(QWidget *)> action);

// Presses that button of that window once both are visible and the button is enabled.
void pressWhenReady(QObject *context, const QString &window, const QString &button);

} // namespace orvane::test
