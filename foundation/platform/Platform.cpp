#include "foundation/platform/Platform.h"

#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace orvane {

namespace {

QString fromEnvironment(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString SpecialFolderPath(int folderId)
{
    switch (folderId) {
    case 0x23:
        // A folder of our own below the user's data folder: scripts/run.sh, the installed
        // programs and the error reporter all keep their data there.
        return fromEnvironment("ORVANE_COMMON_APPDATA",
                               QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   QStringLiteral("/orvane"));
    case 0x10:
        return fromEnvironment("ORVANE_DESKTOP",
                               QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    case 0x26:
        return fromEnvironment("ORVANE_PROGRAM_FILES", QStringLiteral("/opt"));
    default:
        return QString();
    }
}

QString SessionUserName()
{
    // The name was read into a 25-character buffer, so longer names come back cut.
    constexpr qsizetype kMaxLength = 24;
    const passwd *entry = ::getpwuid(::geteuid());
    if (!entry || !entry->pw_name)
        return QString();
    return QString::fromLocal8Bit(entry->pw_name).left(kMaxLength);
}

} // namespace orvane
