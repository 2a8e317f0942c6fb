#pragma once

namespace orvane {

// Gives the request editor its "Msg", "Status" and "Terminal" actions.
void installRemote();

} // namespace orvane
