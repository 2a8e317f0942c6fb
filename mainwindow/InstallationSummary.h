#pragma once

namespace orvane {

// The same summary as "orvane-admin check", shown to the technician who has no shell.
void showInstallationSummary();

} // namespace orvane
