/*
 * Runs a private dbus-daemon for a test, so the reporter service starts on demand from a service
 * file written into the test's folder. start() writes that file and a permissive bus config,
 * launches the daemon with the chosen environment and child setup, and reads the bus address it
 * prints. It then connects under a per-instance connection name. connection(), call() and
 * asyncCall() all go through that name, and the destructor stops the reporter and the daemon.
 */
#include "tests/reporter/PrivateBus.h"

#include "foundation/errors/ReporterClient.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <csignal>
#include <limits>

namespace orvane::test {

// A fresh UUID makes the connection name unique, so several buses in one process do not share a
// connection.
PrivateBus::PrivateBus(const QString &folder, const QStringList &reporterCommand)
    : m_folder(folder), m_command(reporterCommand),
      m_connectionName(QStringLiteral("private-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

PrivateBus::~PrivateBus()
{
    // Runs while the bus connection is still open, because reporterPid() asks the daemon for the
    // owner of the reporter's name.
    if (const qint64 pid = reporterPid())
        ::kill(pid_t(pid), SIGTERM);
    QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // Gives the daemon five seconds to exit on SIGTERM before killing it.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

bool PrivateBus::start()
{
    const QString services = m_folder + QStringLiteral("/services");
    QDir().mkpath(services);
    QFile service(services + QStringLiteral("/org.vantora.Faultline.service"));
    if (!service.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The daemon starts this command when a message is sent to the reporter's name and that name
    // has no owner.
    service.write("[D-BUS Service]\nName=org.vantora.Faultline\nExec=" +
                  m_command.join(QLatin1Char(' ')).toUtf8() + '\n');
    service.close();

    const QString configPath = m_folder + QStringLiteral("/bus.conf");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig>\n"
                 "  <type>session</type>\n"
                 "  <listen>unix:tmpdir=/tmp</listen>\n"
                 "  <servicedir>" +
                 services.toUtf8() +
                 "</servicedir>\n"
                 "  <policy context=\"default\">\n"
                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "    <allow eavesdrop=\"true\"/>\n"
                 "    <allow own=\"*\"/>\n"
                 "  </policy>\n"
                 "</busconfig>\n");
    config.close();

    // Activated services are children of the daemon, so this environment and childSetup reach the
    // reporter too.
    m_daemon.setProcessEnvironment(environment);
    if (childSetup)
        m_daemon.setChildProcessModifier(childSetup);
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // --nofork keeps the daemon as the QProcess child, and --print-address=1 writes the bus
    // address to its stdout.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return false;
    // Waits for a whole address line; each wait gives up after ten seconds and start() fails.
    while (!m_daemon.canReadLine())
        if (!m_daemon.waitForReadyRead(10000))
            return false;
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return QDBusConnection::connectToBus(address, m_connectionName).isConnected();
}

QDBusConnection PrivateBus::connection() const
{
    // Before start() succeeds this yields a connection that is not connected, and reporterPid()
    // then returns 0.
    return QDBusConnection(m_connectionName);
}

qint64 PrivateBus::reporterPid() const
{
    QDBusConnection bus = connection();
    if (!bus.isConnected())
        return 0;
    const QString name = QString::fromLatin1(ReporterClient::kService);
    if (!bus.interface()->isServiceRegistered(name).value())
        return 0;
    return bus.interface()->servicePid(name).value();
}

namespace {

QDBusMessage callMessage(const QString &method, const QVariantList &args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(ReporterClient::kService),
                                                    QString::fromLatin1(ReporterClient::kPath),
                                                    QString::fromLatin1(ReporterClient::kInterface), method);
    m.setArguments(args);
    return m;
}

} // namespace

QDBusMessage PrivateBus::call(const QString &method, const QVariantList &args) const
{
    // Blocks with no timeout, so the test waits as long as the reporter takes to answer.
    return connection().call(callMessage(method, args), QDBus::Block, std::numeric_limits<int>::max());
}

QDBusPendingCall PrivateBus::asyncCall(const QString &method, const QVariantList &args) const
{
    return connection().asyncCall(callMessage(method, args), std::numeric_limits<int>::max());
}

} // namespace orvane::test
