#pragma once

#include "telephony/CallNotifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace orvane::test {

// The desktop's notification service, on its own connection to the private test bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Note {
        uint replaces = 0;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Note> notes;
    uint lastId = 40;

public Q_SLOTS:
    uint Notify(const QString &, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        notes.append({replaces, icon, summary, body, actions, hints});
        // As a desktop does: a replaced notification keeps its id.
        if (replaces != 0 && replaces <= lastId)
            return replaces;
        return ++lastId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &action_key);
};

// Serves the fake on the bus for as long as it lives.
struct ServedNotifications {
    FakeNotifications fake;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notes"));
    ServedNotifications()
    {
        bus.registerObject(CallNotifier::kPath, &fake,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        bus.registerService(CallNotifier::kService);
    }
    ~ServedNotifications()
    {
        bus.unregisterService(CallNotifier::kService);
        bus.unregisterObject(CallNotifier::kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("notes"));
    }
};

} // namespace orvane::test
