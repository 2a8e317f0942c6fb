/*
 * Shows a connected result splash that closes itself after kResultShownMs.
 */
#include "reporter/frmSQLOK.h"

namespace orvane {

frmSQLOK::frmSQLOK(QWidget *parent) : SplashWindow(QStringLiteral("Ligado"), parent)
{
    setObjectName(QStringLiteral("frmSQLOK"));
    closeAfter(kResultShownMs);
}

} // namespace orvane
