#pragma once

namespace orvane {

class MainAreas;

// Attaches the call-server link and the call log to the main window. Call it before
// the window is first shown, so that its start-up timers find the link.
void installTelephony(MainAreas &main);

} // namespace orvane
