/*
 * Shows this machine's health findings, one per line, in a message box: an information icon when
 * healthy, an exclamation icon otherwise.
 */
#include "mainwindow/InstallationSummary.h"

#include "foundation/health/HealthCheck.h"
#include "foundation/services/UiService.h"

namespace orvane {

void showInstallationSummary()
{
    const QList<HealthCheck::Finding> findings = HealthCheck::forThisMachine();
    ui().message(HealthCheck::lines(findings).join(QLatin1Char('\n')),
                 HealthCheck::healthy(findings) ? MsgIcon::Information : MsgIcon::Exclamation,
                 QStringLiteral("Sobre o OrvaneManager"));
}

} // namespace orvane
