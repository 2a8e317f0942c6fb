/*
 * Sets up a Portuguese-localised Qt application, installs stack-owned on-top message boxes as the
 * UI service for the run, and passes the arguments after the program name to runFaultline.
 */
#include "foundation/services/UiService.h"
#include "foundation/ui/PortugueseLocale.h"
#include "foundation/ui/WidgetUi.h"
#include "reporter/FaultlineProgram.h"

#include <QApplication>

using namespace orvane;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Faultline"));
    applyPortugueseLocale();
    installPortugueseTranslation();
    WidgetUi boxes;
    boxes.setBoxesOnTop(true);
    setUi(&boxes);
    return runFaultline(QApplication::arguments().mid(1));
}
