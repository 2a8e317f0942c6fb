/*
 * Reads Faultline's stored values without writing defaults back; missing or unusable values fall
 * back in code.
 */
#include "reporter/ReporterSettings.h"

#include "foundation/config/ConfigStore.h"

namespace orvane {

namespace {

std::optional<QString> storedValue(const QString &name)
{
    return ObterValorString(kKeyFaultline, name, std::nullopt);
}

// Whitespace is trimmed. Non-numbers, zero, negatives and values over the maximum give the
// fallback, so a Port of 70000 gives 2003.
int positiveNumber(const QString &name, int fallback, int maximum)
{
    bool ok = false;
    const int n = storedValue(name).value_or(QString()).trimmed().toInt(&ok);
    return ok && n > 0 && n <= maximum ? n : fallback;
}

} // namespace

bool ReporterSettings::showDialog()
{
    const std::optional<QString> show = storedValue(QStringLiteral("Show"));
    return show && *show != QLatin1String("0");
}

ServerAddress ReporterSettings::server()
{
    ServerAddress a;
    a.host = storedValue(QStringLiteral("Server")).value_or(QString()).trimmed();
    if (a.host.isEmpty())
        a.host = kDefaultHost;
    a.port = quint16(positiveNumber(QStringLiteral("Port"), 2003, 65535));
    // Seconds become milliseconds; the cap of 3600 gives 3 600 000, well within an int.
    a.waitMs = positiveNumber(QStringLiteral("ConnectWait"), 30, 3600) * 1000;
    return a;
}

} // namespace orvane
