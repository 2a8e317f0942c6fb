#include "telephony/CallServerLinkView.h"

#include "telephony/CallServerLink.h"

#include <QLabel>

namespace orvane {

void showLinkOn(CallServerLink &link, const CallServerLinkView &view)
{
    // Each control as the context, so a control closed before the link is left alone.
    if (view.Label_ISDN)
        QObject::connect(
            &link, &CallServerLink::stateShown, view.Label_ISDN,
            [label = view.Label_ISDN](const QString &caption, bool) { label->setText(caption); });
    if (view.Label_ISDN_Status)
        QObject::connect(&link, &CallServerLink::stateShown, view.Label_ISDN_Status,
                         [status = view.Label_ISDN_Status](const QString &, bool offered) {
                             status->setVisible(offered);
                         });
}

} // namespace orvane
