// LaunchRDP: opens a Remote Desktop session with FreeRDP from the fixed positional
// arguments OrvaneManager passes. See --help.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>

namespace {

const char *const kHelp =
    "Usage: LaunchRDP ADDRESS PORT USER DOMAIN PASSWORD 1 0 0\n"
    "\n"
    "Opens a Remote Desktop session to ADDRESS:PORT as USER of DOMAIN (a Windows domain,\n"
    "or the computer's host name for its local accounts) with FreeRDP (xfreerdp, Debian\n"
    "package freerdp2-x11). Every argument is positional and required; PASSWORD and\n"
    "DOMAIN may be empty arguments. The three trailing values are accepted as given and\n"
    "not used.\n"
    "\n"
    "The password reaches FreeRDP on its standard input (/from-stdin), never on its\n"
    "command line, so other users of the machine cannot read it from the process list.\n"
    "LaunchRDP ends when the session ends, with FreeRDP's exit status.\n";

constexpr int kArgumentCount = 8;

void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Only a lone option asks for help: a password may well start with "-".
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.size() != kArgumentCount) {
        say(QStringLiteral("LaunchRDP: expected %1 arguments, got %2.\n\n")
                .arg(kArgumentCount)
                .arg(args.size()));
        std::fputs(kHelp, stderr);
        return 2;
    }
    const QString &address = args[0];
    const QString &port = args[1];
    const QString &user = args[2];
    const QString &domain = args[3];
    const QString &password = args[4];

    const QString freerdp = QStandardPaths::findExecutable(QStringLiteral("xfreerdp"));
    if (freerdp.isEmpty()) {
        say(QStringLiteral("LaunchRDP: FreeRDP (xfreerdp) was not found. Install the Debian package "
                           "freerdp2-x11 to open Remote Desktop sessions.\n"));
        return 127;
    }

    QStringList rdpArgs{QStringLiteral("/v:") + address + QLatin1Char(':') + port};
    // FreeRDP asks on standard input, in this order, for what its command line lacks.
    QByteArray answers;
    if (user.isEmpty())
        answers += '\n';
    else
        rdpArgs << QStringLiteral("/u:") + user;
    if (domain.isEmpty())
        answers += '\n';
    else
        rdpArgs << QStringLiteral("/d:") + domain;
    answers += password.toLocal8Bit() + '\n';
    rdpArgs << QStringLiteral("/from-stdin:force");

    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.start(freerdp, rdpArgs);
    if (!session.waitForStarted()) {
        say(QStringLiteral("LaunchRDP: could not start %1: %2\n").arg(freerdp, session.errorString()));
        return 126;
    }
    session.write(answers);
    session.closeWriteChannel();
    session.waitForFinished(-1);
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 1;
}
