#include "reporter/FaultlineProgram.h"

#include "foundation/errors/ReporterClient.h"
#include "reporter/General.h"
#include "reporter/Reporter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTextStream>
#include <QWidget>
#include <csignal>

namespace orvane {

int runFaultline(const QStringList &args, const FaultlineSeams &seams)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // A report file grown past the size limit is a failed write to report, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    // A failure inside the reporter must not come back to it as a report.
    ReporterClient::setSink([](const QStringList &report) {
        QTextStream(stderr) << "Faultline: " << report.join(QLatin1String(" | ")) << '\n';
    });

    Reporter reporter;
    const auto quit = [] { QApplication::exit(0); };

    if (args == QStringList{QStringLiteral("--check-reports")}) {
        QObject::connect(&reporter, &Reporter::endRequested, qApp, quit);
        reporter.CheckReports();
        bool windowShown = false;
        for (const QWidget *w : QApplication::topLevelWidgets())
            windowShown = windowShown || w->isVisible();
        if (!windowShown)
            return 0;
        QApplication::setQuitOnLastWindowClosed(true);
        return QApplication::exec();
    }
    if (!args.isEmpty()) {
        QTextStream(stderr) << "usage: Faultline [--check-reports]\n";
        return 2;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    General general(reporter, bus);
    if (!general.publish()) {
        QTextStream(stderr) << "Faultline: cannot serve " << General::kService
                            << " on the session bus: " << bus.lastError().message() << '\n';
        return 1;
    }
    IdleWatch idle(general, reporter, bus, seams.idleMs);
    // Ending from the saved-reports window ends only this process, once the callers
    // already waiting have been served.
    QObject::connect(&general, &General::finished, &idle, &IdleWatch::leaveNow);
    QObject::connect(&idle, &IdleWatch::done, qApp, quit);
    return QApplication::exec();
}

} // namespace orvane
