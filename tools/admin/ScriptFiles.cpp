/*
 * Locates the folder of database scripts and reads scripts from it. Each candidate folder is
 * accepted only if it contains sqlite/licserver.sql. The installed layout beside the program is
 * tried before the build tree named by ORVANE_BINARY_DIR. readScript searches again on every call
 * and decodes the whole file as UTF-8.
 */
#include "tools/admin/ScriptFiles.h"

#include "foundation/errors/OrvaneError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane::admin {

namespace {
const QString kProbe = QStringLiteral("sqlite/licserver.sql");
}

QString scriptFolder()
{
    // For a program in /opt/x/bin, this resolves to /opt/x/share/orvane/db.
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvane/db"));
    if (QFileInfo::exists(installed + QLatin1Char('/') + kProbe))
        return installed;
    // The scripts are generated: a program run from elsewhere finds them in the build tree.
    const QString build = QString::fromLocal8Bit(qgetenv("ORVANE_BINARY_DIR"));
    const QString generated = build + QStringLiteral("/share/orvane/db");
    // The emptiness check keeps an unset variable from probing /share/orvane/db at the filesystem
    // root.
    if (!build.isEmpty() && QFileInfo::exists(generated + QLatin1Char('/') + kProbe))
        return QDir::cleanPath(generated);
    // An empty result means the scripts were not found, and readScript turns it into an error.
    return {};
}

QString readScript(const QString &relativePath)
{
    const QString folder = scriptFolder();
    if (folder.isEmpty())
        throw OrvaneError(kErrInternal,
                          QStringLiteral("cannot find the database scripts (share/orvane/db beside "
                                         "the program, or set ORVANE_BINARY_DIR to the build tree)"));
    QFile file(folder + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(kErrInternal,
                          QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return QString::fromUtf8(file.readAll());
}

} // namespace orvane::admin
