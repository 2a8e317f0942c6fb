#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

namespace orvane {

// Desktop notifications of incoming calls (org.freedesktop.Notifications). Raising the main
// window alone is stopped by the focus-stealing prevention of every current desktop; a
// notification reaches the technician anyway. Without a notification service nothing is
// shown and nothing is said: the call log still has the call.
class CallNotifier : public QObject {
    Q_OBJECT

public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kRegisterAction = QStringLiteral("registar");
    static inline const QString kShowAction = QStringLiteral("default");

    explicit CallNotifier(QDBusConnection bus, QObject *parent = nullptr);

    // callKey is the call-log row the notification is about; canRegister offers the new
    // request. Returns at once: the service answers later.
    void notifyCall(const QString &callKey, const QString &number, const QString &name, bool canRegister);

Q_SIGNALS:
    // The technician chose an action of the notification about that call.
    void registerRequested(const QString &callKey);
    void showRequested();

private Q_SLOTS:
    void ActionInvoked(uint id, const QString &actionKey);
    void ActivationToken(uint id, const QString &token);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<uint, QString> m_calls; // notification id -> call key
};

} // namespace orvane
