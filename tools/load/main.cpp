// orvane-load: many workstations on one embedded database, then a check of what they
// acknowledged. See --help.
#include "tools/load/LoadOptions.h"
#include "tools/load/LoadRunner.h"
#include "tools/load/Workstation.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

using namespace orvane::load;

int main(int argc, char *argv[])
{
    // Arguments start after the program name and are decoded with the local 8-bit codec before
    // parsing.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedOptions parsed = parseOptions(arguments);
    if (!parsed.options) {
        // A help request comes back as no options with the error text "help": usage then goes to
        // standard output with exit code 0, while any other error prints its message and the usage
        // to standard error with exit code 2.
        const bool help = parsed.error == QLatin1String("help");
        if (!help)
            std::fprintf(stderr, "orvane-load: %s\n\n", qPrintable(parsed.error));
        std::fputs(qPrintable(usage()), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    const LoadOptions &options = *parsed.options;

    // Client mode needs a QApplication because the workstation builds real widgets; the
    // application and organization names are set before the Workstation is constructed.
    if (options.client) {
        // A workstation: the program's own windows, offscreen.
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("OrvaneManager"));
        QApplication::setOrganizationName(QStringLiteral("Vantora"));
        Workstation workstation(options);
        return workstation.run();
    }

    // Any other mode needs no widgets: a LoadRunner reports to standard output, and checkOnly runs
    // only its check pass instead of a full run.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-load"));
    QTextStream out(stdout);
    LoadRunner runner(options, out);
    return options.checkOnly ? runner.checkOnly() : runner.run();
}
