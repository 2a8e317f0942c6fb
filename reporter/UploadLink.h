#pragma once

#include "reporter/ReporterSettings.h"

#include <QObject>
#include <QTcpSocket>

namespace orvane {

// The connection to the report collection server. Connecting and the pause between
// messages wait in local event loops, so the windows stay responsive.
class UploadLink : public QObject {
    Q_OBJECT
public:
    explicit UploadLink(QObject *parent = nullptr);
    ~UploadLink() override;

    // True once connected; false when the server refused or the wait ran out.
    bool open(const ServerAddress &server);
    bool isOpen() const;
    // Hands the message to the socket. Nothing is read back, so a message taken by the
    // socket counts as sent.
    bool send(const QString &message);
    void close();

    // Waits until more than `ms` have passed by the workstation clock read in whole
    // seconds (so 1200 ms means one to two seconds), letting events run.
    static void waitByClock(qint64 ms);

private:
    QTcpSocket m_socket;
};

} // namespace orvane
