#pragma once

#include <QString>

namespace orvane {

struct RemoteSettings;

// Which of the terminal launch's two programs this computer can start.
struct TerminalTools {
    bool remoteControl = false; // the configured remote-control client
    bool remoteDesktop = false; // our launcher and the FreeRDP client it passes the session to

    static TerminalTools find(const RemoteSettings &settings, const QString &appFolder);

    // A program given by path is there when that file can be run; a bare name is looked
    // for on PATH.
    static bool installed(const QString &program);
    static bool rdpClientInstalled();
};

} // namespace orvane
