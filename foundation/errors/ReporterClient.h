#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace orvane {

// Hands a report to Faultline over the D-Bus session bus. A proxy is made per report
// and dropped at once; the call waits for as long as Faultline takes (its dialog may
// be open). Without a bus or a reporter it writes one line to stderr and returns.
class ReporterClient {
public:
    static constexpr const char *kService = "org.vantora.Faultline";
    static constexpr const char *kPath = "/General";
    static constexpr const char *kInterface = "org.vantora.Faultline.General";

    // Returns true when Faultline took the report.
    static bool report(const QString &application, const QString &component, const QString &object,
                       const QString &procedure, const QString &text);

    // Tests of windows intercept reports here instead of reaching a bus. The arguments
    // are the five texts in order. An empty function restores the bus.
    using Sink = std::function<void(const QStringList &)>;
    static void setSink(Sink sink);
};

} // namespace orvane
