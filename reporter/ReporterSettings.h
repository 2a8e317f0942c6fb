#pragma once

#include <QString>

namespace orvane {

struct ServerAddress {
    QString host;
    quint16 port = 2003;
    int waitMs = 30000; // how long a connect may take
};

// Faultline's values under "...\Shared\Faultline", read from the registry side only:
// references are followed, the shadow file is not consulted and nothing is defaulted
// into it.
class ReporterSettings {
public:
    // "Show": missing or "0" keeps the dialog closed, anything else opens it.
    static bool showDialog();
    // "Server" (the collection server's host), "Port" and "ConnectWait" (seconds).
    static ServerAddress server();

    static inline const QString kDefaultHost = QStringLiteral("localhost");
};

} // namespace orvane
