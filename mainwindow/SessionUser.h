#pragma once

#include <QString>

namespace orvane {

// The login name of the session's user, cut to 24 characters; empty when the system
// cannot tell.
QString Get_UserName();

} // namespace orvane
