#pragma once

#include <QString>

namespace orvane::admin {

// The schema and demo scripts: share/orvane/db beside the program (build tree or
// installed), else that of the build tree named by ORVANE_BINARY_DIR.
QString scriptFolder();
// Throws OrvaneError when the script cannot be found or read.
QString readScript(const QString &relativePath);

} // namespace orvane::admin
