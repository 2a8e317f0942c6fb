#pragma once

#include <QString>

namespace orvane {

// Location of a shell special folder on this system: common application data (0x23,
// default ~/.local/share/orvane), desktop (0x10), program files (0x26); each can be moved by
// an environment variable (ORVANE_COMMON_APPDATA, ORVANE_DESKTOP, ORVANE_PROGRAM_FILES).
// "" for other ids.
QString SpecialFolderPath(int folderId);

// Login name of the process owner, at most 24 characters; "" when the system has none.
QString SessionUserName();

} // namespace orvane
