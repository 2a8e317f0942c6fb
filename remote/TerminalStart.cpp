/*
 * Carries out a launch plan made by planTerminal and keeps the folder used to find LaunchRDP.
 * startTerminal first checks that the planned program can run; if it cannot, it shows one warning
 * and stops. Otherwise it shows the plan's messages in order and starts the program, feeding
 * standard input when the plan carries any. applicationFolder returns the running program's folder
 * unless setApplicationFolder stored another one.
 */
#include "remote/TerminalStart.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "remote/TerminalTools.h"

#include <QCoreApplication>

namespace orvane {

namespace {

QString &folderOverride()
{
    // A function-local static, created on first use and shared by setApplicationFolder and
    // applicationFolder.
    static QString folder;
    return folder;
}

constexpr int kErrFileNotFound = 53;

// Why the chosen program cannot be started, or empty text when it can.
QString missingProgram(TerminalTool tool, const QString &program)
{
    if (tool == TerminalTool::Rdp) {
        // For RDP the xfreerdp client is checked before LaunchRDP itself, so its absence gives the
        // install hint even when the launcher is present. The other program is checked only for
        // itself.
        if (!TerminalTools::rdpClientInstalled())
            return kRdpClientMissing;
        if (!TerminalTools::installed(program))
            return QStringLiteral("Não é possível iniciar a ligação por Remote Desktop (RDP): o programa "
                                  "LaunchRDP não foi encontrado (") +
                   program + QStringLiteral(").\n\nReinstale o Orvane Manager.");
        return {};
    }
    if (!TerminalTools::installed(program))
        return QStringLiteral("Não é possível iniciar o controlo remoto: o programa de controlo remoto não "
                              "foi encontrado neste computador (") +
               program +
               QStringLiteral(").\n\nIndique o programa na definição RemoteControlClient ou escolha "
                              "Remote Desktop (RDP).");
    return {};
}

} // namespace

void setApplicationFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString applicationFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void startTerminal(const TerminalChoice &choice, const TerminalLaunch &launch)
{
    const QString title = QString::fromLatin1(kAppLabel);
    // The check comes before the messages, so a missing program shows only its warning and none of
    // the plan's messages; a plan with no program skips the check and just shows its messages.
    if (!launch.program.isEmpty()) {
        const QString missing = missingProgram(choice.tool, launch.program);
        if (!missing.isEmpty()) {
            ui().message(missing, MsgIcon::Exclamation, title);
            return;
        }
    }
    for (const QString &text : launch.messages)
        ui().message(text, MsgIcon::Information, title);
    // A null standardInput selects the plain start; an empty but non-null array still goes through
    // startProgramWithInput. If either start returns false, an OrvaneError is thrown after the
    // messages have already been shown.
    if (!launch.program.isEmpty() &&
        !(launch.standardInput.isNull()
              ? ui().startProgram(launch.program, launch.arguments)
              : ui().startProgramWithInput(launch.program, launch.arguments, launch.standardInput)))
        throw OrvaneError(kErrFileNotFound, QStringLiteral("File not found: ") + launch.program);
}

} // namespace orvane
