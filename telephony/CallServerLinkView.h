#pragma once

class QLabel;
class QWidget;

namespace orvane {

class CallServerLink;

// The header controls that show the state of the call-server link.
struct CallServerLinkView {
    QLabel *Label_ISDN = nullptr;
    QWidget *Label_ISDN_Status = nullptr; // "Estabelecer ligação", shown while the link is down
};

// From now on the controls follow the link's state.
void showLinkOn(CallServerLink &link, const CallServerLinkView &view);

} // namespace orvane
