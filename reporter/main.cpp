#include "foundation/errors/ReporterClient.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/WidgetUi.h"
#include "reporter/General.h"
#include "reporter/IdleWatch.h"
#include "reporter/Reporter.h"
#include "reporter/TestHooks.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTextStream>
#include <QWidget>

using namespace orvane;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Faultline"));
    QApplication::setQuitOnLastWindowClosed(false);

    WidgetUi boxes;
    boxes.setBoxesOnTop(true);
    setUi(&boxes);
    TestHooks::installFromEnvironment();
    // A failure inside the reporter must not come back to it as a report.
    ReporterClient::setSink([](const QStringList &report) {
        QTextStream(stderr) << "Faultline: " << report.join(QLatin1String(" | ")) << '\n';
    });

    Reporter reporter;
    const auto quit = [] { QApplication::exit(0); };

    const QStringList args = QApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("--check-reports")}) {
        QObject::connect(&reporter, &Reporter::endRequested, &app, quit);
        reporter.CheckReports();
        bool windowShown = false;
        for (const QWidget *w : QApplication::topLevelWidgets())
            windowShown = windowShown || w->isVisible();
        if (!windowShown)
            return 0;
        QApplication::setQuitOnLastWindowClosed(true);
        return app.exec();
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
    // Ending from the saved-reports window ends only this process, once the callers
    // already waiting have been served.
    QObject::connect(&general, &General::finished, &app, quit);
    IdleWatch idle(general, reporter, bus);
    QObject::connect(&idle, &IdleWatch::idle, &app, quit);
    return app.exec();
}
