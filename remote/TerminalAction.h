#pragma once

#include <QString>

namespace orvane {

class EditorHost;

// The editor's terminal launch: asks for program and credentials, checks what is on
// record and starts Remote Desktop (through our LaunchRDP) or the remote-control client.
void Command6_Click(EditorHost &editor);

// Shown instead of a Remote Desktop launch when FreeRDP is not installed.
inline const QString kRdpClientMissing =
    QStringLiteral("Não é possível iniciar a ligação por Remote Desktop (RDP): o cliente FreeRDP (xfreerdp) "
                   "não está instalado neste computador.\n\nInstale o pacote freerdp2-x11 (por exemplo: "
                   "sudo apt install freerdp2-x11) e tente novamente.");

// The folder LaunchRDP lies in: the program's own folder unless set (empty restores it).
void setApplicationFolder(const QString &folder);
QString applicationFolder();

} // namespace orvane
