/*
 * Helpers shared by the reporter tests. Collector is a loopback server that splits each
 * connection's stream into upload messages and records them with the connection's index. Other
 * helpers write the reporter's registry values and the report file, or build report records.
 * whenShown and pressWhenReady poll the top-level windows every 20 ms so that a test can act on a
 * dialog opened while the program under test is running.
 */
#include "tests/reporter/ReporterFixture.h"

#include "foundation/config/ConfigStore.h"
#include "reporter/ReportFile.h"
#include "reporter/UploadMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace orvane::test {

Collector::Collector()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Indexes follow accept order: 0 for the first connection.
            const int index = connections++;
            // The splitter and counter are per connection, held by the read handler so they last
            // as long as it does.
            auto stream = std::make_shared<UploadStreamSplitter>();
            auto received = std::make_shared<int>(0);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, stream, index, received] {
                stream->feed(socket->readAll());
                // The tests' senders put no "#" inside a field: each read ends its messages.
                while (std::optional<UploadStreamSplitter::Piece> piece = stream->next(true)) {
                    // Pieces that are not messages are skipped.
                    if (!piece->message)
                        continue;
                    messages.append({index, piece->fields});
                    // Called after the append, so messages.last() is the message just received.
                    if (onMessage)
                        onMessage(messages.last());
                    // The counter is at least 1 after the increment, so closeAfter 0 never
                    // matches. The return drops any further pieces from this read.
                    if (++*received == closeAfter) {
                        socket->close();
                        return;
                    }
                }
            });
        }
    });
}

bool Collector::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 closedPort()
{
    // Binds a free loopback port and releases it at once, so nothing is listening there
    // afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void setReporterValue(const QString &name, const QString &data)
{
    WriteRegistryValue(kKeyFaultline, name, data);
}

void pointReporterAt(quint16 port, int waitSeconds)
{
    setReporterValue(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    setReporterValue(QStringLiteral("Port"), QString::number(port));
    setReporterValue(QStringLiteral("ConnectWait"), QString::number(waitSeconds));
}

QString reportFilePath()
{
    return ReportFile::standard().path();
}

void writeReportFile(const QStringList &lines)
{
    const ReportFile file = ReportFile::standard();
    QDir().mkpath(file.folder());
    QFile f(file.path());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(ReportFile::encodeLines(lines));
}

std::optional<QStringList> reportFileLines()
{
    return ReportFile::standard().readLines();
}

QStringList recordLines(const QString &tag, const QString &time)
{
    return ReportRecord{QStringLiteral("App ") + tag,    QStringLiteral("Mod ") + tag,
                        QStringLiteral("frm") + tag,     QStringLiteral("Proc") + tag,
                        QStringLiteral("Falhou ") + tag, time}
        .fileLines();
}

void whenShown(QObject *context, const QString &objectName, std::function<void(QWidget *)> action)
{
    auto *poll = new QTimer(context);
    // The timer is a child of context, so the watch ends when context is destroyed.
    QObject::connect(poll, &QTimer::timeout, context, [poll, objectName, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == objectName && w->isVisible()) {
                // Stopping before the action keeps it from running again if the action spins an
                // event loop.
                poll->deleteLater();
                poll->stop();
                action(w);
                return;
            }
        }
    });
    poll->start(20);
}

void pressWhenReady(QObject *context, const QString &window, const QString &button)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, window, button] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != window || !w->isVisible())
                continue;
            auto *b = w->findChild<QAbstractButton *>(button);
            if (b && b->isVisible() && b->isEnabled()) {
                // The timer is stopped before the click, since a click that opens a modal dialog
                // would otherwise let it fire again and press twice.
                poll->stop();
                poll->deleteLater();
                b->click();
                return;
            }
        }
    });
    poll->start(20);
}

} // namespace orvane::test
