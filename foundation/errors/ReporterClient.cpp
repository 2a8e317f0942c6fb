/*
 * Sends a report to the test sink when one is set, otherwise as a blocking Report call on the
 * session bus. When neither delivers it, it writes one line to stderr.
 */
#include "foundation/errors/ReporterClient.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QTextStream>
#include <limits>

namespace orvane {

namespace {
// One sink shared by every report in the process; an empty function means the bus is used.
ReporterClient::Sink g_sink;
}

void ReporterClient::setSink(Sink sink)
{
    g_sink = std::move(sink);
}

bool ReporterClient::report(const QString &application, const QString &component, const QString &object,
                            const QString &procedure, const QString &text)
{
    if (g_sink) {
        g_sink({application, component, object, procedure, text});
        return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    QString why;
    if (!bus.isConnected()) {
        why = QStringLiteral("no session bus");
    } else {
        QDBusInterface general(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                               QString::fromLatin1(kInterface), bus);
        // Faultline may keep its dialog open for as long as the user reads it.
        general.setTimeout(std::numeric_limits<int>::max());
        QDBusMessage reply =
            general.call(QDBus::Block, QStringLiteral("Report"), application, component, object, procedure, text);
        // Any reply that is not an error counts as taken, even one with no arguments.
        if (reply.type() != QDBusMessage::ErrorMessage)
            return true;
        why = reply.errorMessage();
    }
    // Both the missing bus and a failed call end here with the reason in why, and report returns
    // false.
    QTextStream(stderr) << "OrvaneManager: error not reported (" << why << "): " << object << '.' << procedure
                        << ": " << text << '\n';
    return false;
}

} // namespace orvane
