#include "remote/TerminalTools.h"

#include "remote/RemoteSettings.h"
#include "remote/TerminalPlan.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {

TerminalTools TerminalTools::find(const RemoteSettings &settings, const QString &appFolder)
{
    TerminalTools tools;
    tools.remoteControl = installed(settings.remoteControlClient);
    tools.remoteDesktop = rdpClientInstalled() && installed(rdpLauncherPath(appFolder));
    return tools;
}

bool TerminalTools::installed(const QString &program)
{
    if (program.isEmpty())
        return false;
    if (!program.contains(u'/'))
        return !QStandardPaths::findExecutable(program).isEmpty();
    const QFileInfo file(program);
    return file.isFile() && file.isExecutable();
}

bool TerminalTools::rdpClientInstalled()
{
    // The launcher only passes the session on to FreeRDP; without it the launcher would end
    // at once with a line on a terminal nobody sees.
    return !QStandardPaths::findExecutable(QStringLiteral("xfreerdp")).isEmpty();
}

} // namespace orvane
