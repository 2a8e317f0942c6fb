#pragma once

#include <QString>
#include <optional>

namespace orvane::registry {

// The machine-wide store of string values that stands in for the Windows registry: one
// INI file (QSettings syntax) named by ORVANE_REGISTRY, default /etc/vantora/registry.ini.
// A key is a section named by its full path, root included:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vantora\Shared\RDIS]
//   Server=callserver.local
//   Ref="SREF=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Other"
//
// Data follows QSettings rules: a backslash is written "\\", and text holding a comma or
// leading spaces is quoted. Key paths and value names match without regard to case, as
// in the registry. A key exists while it or one of its sub-keys holds a value; the root
// keys always exist. Value names and key parts cannot hold "/" or "\".

QString filePath();

// Null when the key or the value is not there or the file cannot be read.
std::optional<QString> read(const QString &rootName, const QString &subKey, const QString &valueName);

enum class KeyMode {
    Existing, // the key must already exist
    Create,   // the key is made if missing (the admin side)
};

// True when the file took the value.
bool write(const QString &rootName, const QString &subKey, const QString &valueName, const QString &data,
           KeyMode mode);

} // namespace orvane::registry
