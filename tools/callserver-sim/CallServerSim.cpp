#include "tools/callserver-sim/CallServerSim.h"

#include "foundation/db/Connection.h"
#include "foundation/db/Definitions.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"

#include <QTcpSocket>
#include <QTextStream>

namespace orvane {

CallServerSim::CallServerSim(QTextStream &log, QObject *parent) : QObject(parent), m_log(log)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CallServerSim::accept);
}

CallServerSim::~CallServerSim()
{
    for (QTcpSocket *client : std::as_const(m_clients))
        client->disconnect(this);
}

bool CallServerSim::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

quint16 CallServerSim::port() const
{
    return m_server.serverPort();
}

QString CallServerSim::errorString() const
{
    return m_server.errorString();
}

QString CallServerSim::peerName(QTcpSocket *socket) const
{
    return socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
}

void CallServerSim::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        const QString name = peerName(client);
        m_clients.append(client);
        m_log << "workstation " << name << " connected" << Qt::endl;
        connect(client, &QTcpSocket::readyRead, this, [this, client, name] {
            // Workstations send their MSNs in their single-byte code page.
            m_log << "workstation " << name << " registered \"" << QString::fromLatin1(client->readAll())
                  << '"' << Qt::endl;
        });
        connect(client, &QTcpSocket::disconnected, this, [this, client, name] {
            m_clients.removeOne(client);
            client->deleteLater();
            m_log << "workstation " << name << " disconnected" << Qt::endl;
        });
    }
}

bool CallServerSim::call(const QString &from, const QString &to)
{
    qint64 id = 0;
    try {
        if (!m_db || !m_db->isOpen()) {
            // Opened on first use, so the simulator may start before the database exists.
            m_db = std::make_unique<Connection>();
            m_db->open(DefinitionConnectionString(DataDefinition::SqlServer));
        }
        m_db->execute(QStringLiteral("INSERT INTO tbRDIS_Server (data, call_from, call_to, recebida) VALUES "
                                     "(GETDATE(), ") +
                      SqlValue(from, SqlText) + QStringLiteral(", ") + SqlValue(to, SqlText) +
                      QStringLiteral(", 0)"));
        Recordset rs = m_db->execute(QStringLiteral("SELECT @@Identity as last"));
        id = rs.eof() ? 0 : rs.field(QStringLiteral("last")).toLongLong();
        rs.close();
    } catch (const OrvaneError &e) {
        m_log << "call not logged: " << e.description() << Qt::endl;
        m_db.reset();
        return false;
    }
    // Workstations ignore chunks under 10 characters; this one is always longer.
    const QByteArray notification =
        QStringLiteral("CALL %1 %2 %3\r\n").arg(QString::number(id), from, to).toLatin1();
    for (QTcpSocket *client : std::as_const(m_clients))
        client->write(notification);
    m_log << "call " << id << " from " << from << " to " << to << " logged, " << m_clients.size()
          << " workstation(s) notified" << Qt::endl;
    return true;
}

QString CallServerSim::nextCaller()
{
    if (callers.isEmpty())
        return QString();
    return callers.at(m_nextCaller++ % callers.size());
}

bool CallServerSim::command(const QString &line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.isEmpty() ? QStringLiteral("call") : words.first().toLower();
    if (verb == QLatin1String("call")) {
        call(words.size() > 1 ? words.at(1) : nextCaller(), words.value(2, defaultTo));
        return true;
    }
    if (verb == QLatin1String("list")) {
        m_log << m_clients.size() << " workstation(s) connected" << Qt::endl;
        for (QTcpSocket *client : std::as_const(m_clients))
            m_log << "  " << peerName(client) << Qt::endl;
        return true;
    }
    if (verb == QLatin1String("quit")) {
        Q_EMIT quitRequested();
        return true;
    }
    if (verb != QLatin1String("help"))
        m_log << "unknown command \"" << verb << '"' << Qt::endl;
    m_log << "commands: call [FROM [TO]] (or an empty line), list, quit" << Qt::endl;
    return verb == QLatin1String("help");
}

} // namespace orvane
