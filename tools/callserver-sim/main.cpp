// callserver-sim: a stand-in for the ISDN call server. See --help.
#include "foundation/config/ConfigStore.h"
#include "tools/callserver-sim/CallServerSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace orvane;

namespace {

// The --help text. It lists the commands that CallServerSim::command accepts and the settings that
// --configure writes.
const char *const kDescription =
    "A stand-in for the ISDN call server, for demos and tests.\n"
    "\n"
    "Listens for workstations on a TCP port and logs the registration text (\"MSNs\")\n"
    "each one sends, escaped (\\xNN for anything but printable ASCII). Each call is\n"
    "written into tbRDIS_Server of the main database (the SqlServer connection\n"
    "definition, the embedded Nextrel.db by default) and announced to every connected\n"
    "workstation, which reloads its call log.\n"
    "\n"
    "Calls are made by commands on standard input, one a line:\n"
    "  call [FROM [TO]]   log a call (an empty line does the same with the default numbers)\n"
    "  list               show the connected workstations\n"
    "  quit               end the simulator\n"
    "or every SECONDS with --every. Without --from, calls rotate through numbers of the\n"
    "demo contacts plus one unknown number.\n"
    "\n"
    "--configure writes Server, Port and MSNs under HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\\n"
    "Shared\\RDIS, so that OrvaneManager on this machine connects here. The settings store\n"
    "and the database are found through ORVANE_REGISTRY and ORVANE_COMMON_APPDATA, as for\n"
    "OrvaneManager. \"listening on PORT\" is printed to standard error once ready.";

// A day is 86,400,000 ms, about 4% of the int limit of 2,147,483,647 that QTimer::start takes.
constexpr int kMaxEverySeconds = 86400;

// Numbers of the demo contacts (one shared by two contacts) and one nobody knows.
const QStringList kDemoCallers = {QStringLiteral("253123456"), QStringLiteral("252400800"),
                                  QStringLiteral("253987654"), QStringLiteral("222111000"),
                                  QStringLiteral("969000111")};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("callserver-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port (default 2010; 0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("2010"));
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption everyOption(QStringLiteral("every"),
                                         QStringLiteral("Log a call every SECONDS (1 to 86400)."),
                                         QStringLiteral("SECONDS"));
    const QCommandLineOption fromOption(
        QStringLiteral("from"), QStringLiteral("Calling number of every call."), QStringLiteral("NUMBER"));
    const QCommandLineOption toOption(QStringLiteral("to"),
                                      QStringLiteral("Number called (default 253000100)."),
                                      QStringLiteral("NUMBER"), QStringLiteral("253000100"));
    const QCommandLineOption configureOption(
        QStringLiteral("configure"), QStringLiteral("Point this machine's call-server settings here."));
    const QCommandLineOption msnsOption(
        QStringLiteral("msns"), QStringLiteral("MSNs written by --configure (default: the --to number)."),
        QStringLiteral("TEXT"));
    parser.addOptions(
        {portOption, bindOption, everyOption, fromOption, toOption, configureOption, msnsOption});
    parser.process(app);

    bool ok = false;
    // 65536 would wrap to 0 in the quint16 cast and silently let the system pick a port, so it is
    // rejected here.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "callserver-sim: bad port\n");
        return 2;
    }
    // Zero means that no timer is started. It stays zero unless --every is given.
    int everySeconds = 0;
    if (parser.isSet(everyOption)) {
        // toInt fails on a fraction such as 1.5 and on empty text, and the check below turns both
        // into exit code 2.
        everySeconds = parser.value(everyOption).toInt(&ok);
        // The timer counts milliseconds in an int: a day keeps far inside it.
        if (!ok || everySeconds < 1 || everySeconds > kMaxEverySeconds) {
            std::fprintf(stderr, "callserver-sim: --every needs a whole number of seconds from 1 to %d\n",
                         kMaxEverySeconds);
            return 2;
        }
    }

    // Events, command output and failed calls all go to standard output through this stream.
    // Standard error carries only startup failures and the ready line.
    QTextStream log(stdout);
    CallServerSim sim(log);
    // Set before anything can make a call, because both the timer and an empty command line use
    // it.
    sim.defaultTo = parser.value(toOption);
    // Listening starts before --configure, so the Port written is the one actually bound, even
    // when --port 0 lets the system choose it.
    if (!sim.listen(QHostAddress(parser.value(bindOption)), quint16(port))) {
        std::fprintf(stderr, "callserver-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    // The quit command reaches the event loop through this signal.
    QObject::connect(&sim, &CallServerSim::quitRequested, &app, &QCoreApplication::quit);

    // Configuration happens before the ready line is printed, so a script that sees that line
    // knows the settings are already written.
    if (parser.isSet(configureOption)) {
        // On a fresh machine the settings' shadow file has no folder yet.
        QDir().mkpath(SpecialFolder(kFolderCommonAppData));
        // Without --msns the registered MSNs are the --to number, 253000100 unless --to says
        // otherwise.
        const QString msns = parser.isSet(msnsOption) ? parser.value(msnsOption) : sim.defaultTo;
        const bool written =
            DefinirValorString(kKeyRdis, QStringLiteral("Server"), parser.value(bindOption)) &&
            DefinirValorString(kKeyRdis, QStringLiteral("Port"), QString::number(sim.port())) &&
            DefinirValorString(kKeyRdis, QStringLiteral("MSNs"), msns);
        if (!written) {
            std::fprintf(stderr, "callserver-sim: cannot write the RDIS settings\n");
            return 1;
        }
    }

    // With --from every automatic call uses that one number. Otherwise nextCaller cycles through
    // the five demo numbers, so the sixth call is again from 253123456.
    sim.callers = parser.isSet(fromOption) ? QStringList{parser.value(fromOption)} : kDemoCallers;

    // Stays stopped unless --every was given.
    QTimer every;
    if (everySeconds > 0) {
        // Timer calls use the same rotation and default target as an empty command line. A failed
        // insert is only logged, and the timer keeps running.
        QObject::connect(&every, &QTimer::timeout, &sim, [&] { sim.call(sim.nextCaller(), sim.defaultTo); });
        every.start(everySeconds * 1000);
    }

    // As a background job a read of the terminal would stop the process; ignored, the
    // read fails instead and the commands are simply not read.
    std::signal(SIGTTIN, SIG_IGN);
    // Commands arrive through the event loop like the network traffic, so a typed call is handled
    // between workstation events.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &sim, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error turns the notifier off. The simulator keeps serving, and
        // any --every timer keeps calling.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        // Bytes are kept until a newline arrives, since one read can hold half a command or
        // several.
        pending.append(buffer, n);
        for (qsizetype eol; (eol = pending.indexOf('\n')) >= 0;) {
            // No carriage return needs removing here: command() simplifies the line, which drops a
            // trailing \r as whitespace.
            const QString line = QString::fromLocal8Bit(pending.left(eol));
            pending.remove(0, eol + 1);
            // Each complete line is one command. An empty line becomes a call from the next
            // rotating caller to defaultTo, and the result of the command is not used.
            sim.command(line);
        }
    });

    std::fprintf(stderr, "listening on %u\n", unsigned(sim.port()));
    std::fflush(stderr);
    return app.exec();
}
