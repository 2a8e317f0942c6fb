#pragma once

#include <QString>

namespace orvane {

struct ServerAddress {
    QString host;
    quint16 port = 2003;
    int waitMs = 30000; // how long a connect may take
};

// Faultline's values under "...\Shared\Faultline", read as the other programs of the machine
// read their settings, so that what the administration tool writes (into the shadow file
// when it can be written) is what Faultline finds: the shadow file first, then the registry
// with its references. Nothing is defaulted into the store.
class ReporterSettings {
public:
    // "Show": missing or "0" keeps the dialog closed, anything else opens it.
    static bool showDialog();
    // "Server" (the collection server's host), "Port" and "ConnectWait" (seconds).
    static ServerAddress server();

    static inline const QString kDefaultHost = QStringLiteral("localhost");
};

} // namespace orvane
