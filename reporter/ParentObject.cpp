/*
 * Sends one-way bus calls to the client's object named by a service and a path.
 */
#include "reporter/ParentObject.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace orvane {

ParentObject::ParentObject(QString service, QString path)
    : m_service(std::move(service)), m_path(std::move(path))
{
}

void ParentObject::minimize() const
{
    post(QStringLiteral("Minimize"));
}

void ParentObject::cancelConnection() const
{
    post(QStringLiteral("SQLCancelConnection"));
}

void ParentObject::post(const QString &method) const
{
    // Without both parts of the address, nothing is sent.
    if (!isSet())
        return;
    // Any interface of the client's object will do.
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, QString(), method);
    // A client that has left is not restarted by the bus just to receive this call.
    call.setAutoStartService(false);
    QDBusConnection::sessionBus().send(call);
}

} // namespace orvane
