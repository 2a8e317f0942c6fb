#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <memory>

class QTcpSocket;
class QTextStream;

namespace orvane {

class Connection;

// Accepts workstation connections, logs what each registers, and on demand logs a call
// into tbRDIS_Server of the main database and notifies every workstation.
class CallServerSim : public QObject {
    Q_OBJECT

public:
    CallServerSim(QTextStream &log, QObject *parent = nullptr);
    ~CallServerSim() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;
    int workstationCount() const { return int(m_clients.size()); }

    // Inserts a call and notifies; false (with the reason logged) when the insert fails.
    bool call(const QString &from, const QString &to);
    // Runs one command line: "call [FROM [TO]]" (an empty line is a call with the
    // default numbers), "list", "help" or "quit". False for an unknown command.
    bool command(const QString &line);

    // Calling numbers used in turn when a call names none.
    QString nextCaller();

    QStringList callers;
    QString defaultTo;

    // Received bytes as one line of plain text: printable ASCII as it is, "\\" and "\"" escaped,
    // every other byte as \xNN, so that no peer can move the cursor or retitle the terminal.
    static QString escaped(const QByteArray &bytes);

Q_SIGNALS:
    void quitRequested();

private:
    void accept();
    void acceptFailed();
    void watchDescriptors();
    QString peerName(QTcpSocket *socket) const;

    QTextStream &m_log;
    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
    std::unique_ptr<Connection> m_db;
    int m_nextCaller = 0;
    QTimer m_descriptorWatch;
    bool m_acceptPaused = false;
};

} // namespace orvane
