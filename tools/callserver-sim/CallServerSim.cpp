#include "tools/callserver-sim/CallServerSim.h"

#include "foundation/db/Connection.h"
#include "foundation/db/Definitions.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"

#include <QDir>
#include <QTcpSocket>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <sys/resource.h>

namespace orvane {

namespace {

// Kept free beyond the workstations, for the database and the log.
constexpr int kSpareDescriptors = 4;

// How many more descriptors this process may open.
int freeDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    // Only numbers below the limit can be handed out; one open above it takes no room.
    int open = 0;
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd"))
                                    .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.toULongLong() < limit.rlim_cur)
            ++open;
    }
    return int(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max())) - open;
}

} // namespace

CallServerSim::CallServerSim(QTextStream &log, QObject *parent) : QObject(parent), m_log(log)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CallServerSim::accept);
    connect(&m_server, &QTcpServer::acceptError, this, &CallServerSim::acceptFailed);
    // Descriptors opened elsewhere (the database) count too, so the watch also runs on a clock.
    m_descriptorWatch.setInterval(1000);
    connect(&m_descriptorWatch, &QTimer::timeout, this, &CallServerSim::watchDescriptors);
}

CallServerSim::~CallServerSim()
{
    for (QTcpSocket *client : std::as_const(m_clients))
        client->disconnect(this);
}

bool CallServerSim::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server.listen(address, port))
        return false;
    m_descriptorWatch.start();
    watchDescriptors();
    return true;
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

QString CallServerSim::escaped(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        if (c == '\\' || c == '"')
            text += QLatin1Char('\\') + QLatin1Char(c);
        else if (c >= 0x20 && c < 0x7f)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(uint(quint8(c)), 2, 16, QLatin1Char('0'));
    }
    return text;
}

void CallServerSim::acceptFailed()
{
    // QTcpServer has stopped accepting by itself; the watch starts it again.
    if (!m_acceptPaused)
        m_log << "cannot accept workstations: " << m_server.errorString() << Qt::endl;
    m_acceptPaused = true;
}

void CallServerSim::watchDescriptors()
{
    // Qt takes running out of descriptors for a passing error and tries the accept again at
    // once, for as long as the workstation waits: stop listening for it before that happens.
    const bool room = freeDescriptors() > kSpareDescriptors;
    if (!room && !m_acceptPaused) {
        m_server.pauseAccepting();
        m_acceptPaused = true;
        m_log << "out of file descriptors: not accepting workstations until one is free" << Qt::endl;
    } else if (room && m_acceptPaused) {
        m_server.resumeAccepting();
        m_acceptPaused = false;
        m_log << "accepting workstations again" << Qt::endl;
    }
}

void CallServerSim::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        const QString name = peerName(client);
        m_clients.append(client);
        m_log << "workstation " << name << " connected" << Qt::endl;
        connect(client, &QTcpSocket::readyRead, this, [this, client, name] {
            m_log << "workstation " << name << " registered \"" << escaped(client->readAll()) << '"'
                  << Qt::endl;
        });
        connect(client, &QTcpSocket::disconnected, this, [this, client, name] {
            m_clients.removeOne(client);
            client->deleteLater();
            m_log << "workstation " << name << " disconnected" << Qt::endl;
        });
        // The descriptor is closed when the socket is gone: then a waiting one may come in.
        connect(client, &QObject::destroyed, this, &CallServerSim::watchDescriptors);
    }
    watchDescriptors();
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
