#pragma once

#include <QString>

namespace orvane {

class EditorHost;

// The editor's terminal launch: asks for program and credentials, checks what is on
// record and starts Remote Desktop (through our LaunchRDP) or the remote-control client.
void Command6_Click(EditorHost &editor);

// The folder LaunchRDP lies in: the program's own folder unless set (empty restores it).
void setApplicationFolder(const QString &folder);
QString applicationFolder();

} // namespace orvane
