#include "telephony/CallNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace orvane {

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The installed desktop entry and icon: the desktop shows our name and icon on it.
const QString kDesktopId = QStringLiteral("org.vantora.OrvaneManager");
// Stays until the technician acts on it: a call is not over in a few seconds.
constexpr int kNoExpiry = 0;
} // namespace

CallNotifier::CallNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(ActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                  SLOT(ActivationToken(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(NotificationClosed(uint, uint)));
}

void CallNotifier::notifyCall(const QString &callKey, const QString &number, const QString &name,
                              bool canRegister)
{
    QDBusConnectionInterface *daemon = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!daemon)
        return;
    // A service the bus starts on demand counts as there.
    if (!daemon->isServiceRegistered(kService).value() &&
        !daemon->activatableServiceNames().value().contains(kService))
        return;
    QStringList actions{kShowAction, QStringLiteral("Mostrar")};
    if (canRegister)
        actions << kRegisterAction << QStringLiteral("Registar pedido de assistência");
    const QString trimmedName = name.trimmed();
    const QString summary =
        number.isEmpty() ? QStringLiteral("Chamada recebida") : QStringLiteral("Chamada de ") + number;
    QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopId},
                      {QStringLiteral("category"), QStringLiteral("call.incoming")},
                      {QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}};

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // One notification per call, never replacing another: a desktop may still show the
    // older one, and its actions must stay about its own caller.
    constexpr uint kReplacesNone = 0;
    call << QStringLiteral("OrvaneManager") << kReplacesNone << kDesktopId << summary << trimmedName
         << actions << hints << kNoExpiry;
    // Never a blocking call: the service may be slow, and the window must go on.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, callKey] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            return;
        m_calls.insert(reply.value(), callKey);
    });
}

void CallNotifier::ActionInvoked(uint id, const QString &actionKey)
{
    const auto it = m_calls.constFind(id);
    if (it == m_calls.constEnd())
        return; // another program's notification
    Q_EMIT showRequested();
    if (actionKey == kRegisterAction)
        Q_EMIT registerRequested(*it);
}

void CallNotifier::ActivationToken(uint id, const QString &token)
{
    // Lets the window come forward under Wayland, where only a token grants focus.
    if (m_calls.contains(id) && !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

void CallNotifier::NotificationClosed(uint id, uint)
{
    m_calls.remove(id);
}

} // namespace orvane
