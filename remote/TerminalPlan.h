#pragma once

#include "remote/RemoteSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

class Connection;

// What the terminal launch knows before its dialog: the customer's domain and
// administration account.
struct CustomerCredentials {
    QString domain;
    QString adminAccount;
    QString adminPassword;

    static CustomerCredentials read(Connection &cn, int clienteMainId);
};

// What it reads after the dialog: the credentials to use and the end user's computer.
struct WorkstationCredentials {
    QString user;
    QString password;
    QString host;
    QString address;
    bool addressMissing() const;

    // chosenId: item data of the dialog's RDP entry (0 for "[Administrator Account]");
    // editorUserId: the editor's end user, whose computer is used.
    static WorkstationCredentials read(Connection &cn, int chosenId, int editorUserId);
};

enum class TerminalTool { DameWare, Rdp };

struct TerminalChoice {
    TerminalTool tool = TerminalTool::DameWare;
    bool supportAccount = true; // DameWare with the support company's account
    bool administrator = false; // RDP with "[Administrator Account]"
};

// The outcome: information messages in order, then the program started, if any.
struct TerminalLaunch {
    QStringList messages;
    QString program; // empty: nothing is started
    QStringList arguments;
    QByteArray standardInput; // null: none; the RDP password travels here, never in arguments
};

// The rules of the launch; no database, no window.
TerminalLaunch planTerminal(const TerminalChoice &choice, const CustomerCredentials &customer,
                            const WorkstationCredentials &station, const RemoteSettings &settings,
                            const QString &appFolder);

// LaunchRDP beside the program, else in the helpers' folder of the installed tree
// (<prefix>/libexec/orvane); the first when neither is there.
QString rdpLauncherPath(const QString &appFolder);

} // namespace orvane
