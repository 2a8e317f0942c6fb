#pragma once

namespace orvane {

class MainAreas;

// Attaches the work-in-progress list and the daily statistics to the main window. Call
// before the window is first shown, so that its work timer starts with it.
void installWorktime(MainAreas &window);

} // namespace orvane
