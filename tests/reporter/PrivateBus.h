#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <functional>

namespace orvane::test {

// A session bus of the test's own: a dbus-daemon whose service folder starts the reporter
// with the given command line. The programs it starts inherit its environment and limits.
class PrivateBus {
public:
    PrivateBus(const QString &folder, const QStringList &reporterCommand);
    ~PrivateBus();

    // Set before start(): what the daemon, and so the reporter, runs with.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::function<void()> childSetup;

    bool start();
    QDBusConnection connection() const;
    // The process that holds the reporter's name; 0 when none does.
    qint64 reporterPid() const;
    // A call to the reporter that waits for as long as it takes.
    QDBusMessage call(const QString &method, const QVariantList &args = {}) const;
    QDBusPendingCall asyncCall(const QString &method, const QVariantList &args = {}) const;

private:
    QString m_folder;
    QStringList m_command;
    QProcess m_daemon;
    QString m_connectionName;
};

} // namespace orvane::test
