#pragma once

#include <QString>

namespace orvane {

// The client's window behind a reconnect splash, given as the D-Bus address of an object
// of the client that offers Minimize and SQLCancelConnection. Calls are sent without
// waiting for an answer; a client that is gone or lacks a method is simply not reached.
class ParentObject {
public:
    ParentObject() = default;
    ParentObject(QString service, QString path);

    bool isSet() const { return !m_service.isEmpty() && !m_path.isEmpty(); }
    QString service() const { return m_service; }
    QString path() const { return m_path; }

    void minimize() const;
    void cancelConnection() const;

private:
    void post(const QString &method) const;

    QString m_service;
    QString m_path;
};

} // namespace orvane
