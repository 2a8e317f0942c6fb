// LaunchRDP: opens a Remote Desktop session with FreeRDP from the fixed positional
// arguments OrvaneManager passes. See --help.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

const char *const kHelp =
    "Usage: LaunchRDP ADDRESS PORT USER DOMAIN \"\" 1 0 0  < password\n"
    "\n"
    "Opens a Remote Desktop session to ADDRESS:PORT as USER of DOMAIN (a Windows domain,\n"
    "or the computer's host name for its local accounts) with FreeRDP (xfreerdp, Debian\n"
    "package freerdp2-x11). Every argument is positional and required; USER and DOMAIN\n"
    "may be empty arguments. The three trailing values are accepted as given and not used.\n"
    "\n"
    "The fifth argument, where the password once stood, must be empty: an argument list\n"
    "can be read by every user of the machine for as long as the program runs. The\n"
    "password is read from standard input instead: the first line, without its line\n"
    "feed (nothing at all is an empty password). OrvaneManager hands it over on a pipe;\n"
    "at a terminal it is asked for without echo. It reaches FreeRDP on FreeRDP's own\n"
    "standard input (/from-stdin), never on a command line.\n"
    "\n"
    "LaunchRDP ends when the session ends, with FreeRDP's exit status; 2 for wrong use.\n";

constexpr int kArgumentCount = 8;
constexpr int kPasswordPosition = 4;
// A line longer than any password a Remote Desktop account takes is cut here.
constexpr qsizetype kMaxPassword = 4096;

void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

// The first line of standard input, without its line feed; not echoed at a terminal.
QByteArray readPassword()
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QByteArray line;
    char c = 0;
    // One byte at a time: nothing past the line is taken from a shared input.
    while (line.size() < kMaxPassword && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Only a lone option asks for help: a user name may well start with "-".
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
    if (!args[kPasswordPosition].isEmpty()) {
        say(QStringLiteral("LaunchRDP: the fifth argument must be empty; give the password on standard "
                           "input (an argument list can be read by every user of this machine).\n"));
        return 2;
    }
    const QString &address = args[0];
    const QString &port = args[1];
    const QString &user = args[2];
    const QString &domain = args[3];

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
    QByteArray password = readPassword();
    answers += password + '\n';
    std::memset(password.data(), 0, size_t(password.size()));
    rdpArgs << QStringLiteral("/from-stdin:force");

    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.start(freerdp, rdpArgs);
    if (!session.waitForStarted()) {
        say(QStringLiteral("LaunchRDP: could not start %1: %2\n").arg(freerdp, session.errorString()));
        return 126;
    }
    session.write(answers);
    std::memset(answers.data(), 0, size_t(answers.size()));
    session.closeWriteChannel();
    session.waitForFinished(-1);
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 1;
}
