// Faultline as the tests start it: the shipped program with test hooks set from its
// command line, ahead of the program's own arguments:
//   faultline-under-test [--log FILE] [--answers LIST] [--idle-ms N] [--] [Faultline arguments]
#include "foundation/services/UiService.h"
#include "foundation/ui/WidgetUi.h"
#include "reporter/FaultlineProgram.h"
#include "tests/reporter/TestHooks.h"

#include <QApplication>

using namespace orvane;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Faultline"));
    WidgetUi boxes;
    setUi(&boxes);

    QStringList args = QApplication::arguments().mid(1);
    QString log, answers;
    FaultlineSeams seams;
    while (args.size() >= 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--log"))
            log = args.takeFirst();
        else if (option == QLatin1String("--answers"))
            answers = args.takeFirst();
        else if (option == QLatin1String("--idle-ms"))
            seams.idleMs = args.takeFirst().toInt();
        else {
            args.prepend(option);
            break;
        }
    }
    if (args.value(0) == QLatin1String("--"))
        args.removeFirst();
    TestHooks::install(log, answers);
    return runFaultline(args, seams);
}
