#pragma once

#include "remote/TerminalStart.h"

namespace orvane {

class EditorHost;

// The editor's terminal launch: asks for program and credentials, checks what is on
// record and starts Remote Desktop (through our LaunchRDP) or the remote-control client.
void Command6_Click(EditorHost &editor);

} // namespace orvane
