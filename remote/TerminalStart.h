#pragma once

#include "remote/TerminalPlan.h"

#include <QString>

namespace orvane {

// Shown instead of a Remote Desktop launch when FreeRDP is not installed.
inline const QString kRdpClientMissing =
    QStringLiteral("Não é possível iniciar a ligação por Remote Desktop (RDP): o cliente FreeRDP (xfreerdp) "
                   "não está instalado neste computador.\n\nInstale o pacote freerdp2-x11 (por exemplo: "
                   "sudo apt install freerdp2-x11) e tente novamente.");

// The folder LaunchRDP lies in: the program's own folder unless set (empty restores it).
void setApplicationFolder(const QString &folder);
QString applicationFolder();

// Carries out a planned launch: says why the chosen program cannot start (and starts nothing),
// or shows the plan's messages and starts the program. Throws OrvaneError (53) when the
// program would not start.
void startTerminal(const TerminalChoice &choice, const TerminalLaunch &launch);

} // namespace orvane
