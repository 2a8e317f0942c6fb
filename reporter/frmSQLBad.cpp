/*
 * Shows a disconnected result splash that closes itself after kResultShownMs.
 */
#include "reporter/frmSQLBad.h"

namespace orvane {

frmSQLBad::frmSQLBad(QWidget *parent) : SplashWindow(QStringLiteral("Desligado."), parent)
{
    setObjectName(QStringLiteral("frmSQLBad"));
    closeAfter(kResultShownMs);
}

} // namespace orvane
