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
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvane/db"));
    if (QFileInfo::exists(installed + QLatin1Char('/') + kProbe))
        return installed;
    const QString source = QString::fromLocal8Bit(qgetenv("ORVANE_SOURCE_DIR"));
    if (!source.isEmpty() && QFileInfo::exists(source + QStringLiteral("/db/") + kProbe))
        return QDir::cleanPath(source + QStringLiteral("/db"));
    return {};
}

QString readScript(const QString &relativePath)
{
    const QString folder = scriptFolder();
    if (folder.isEmpty())
        throw OrvaneError(kErrInternal,
                          QStringLiteral("cannot find the database scripts (share/orvane/db beside "
                                         "the program, or set ORVANE_SOURCE_DIR)"));
    QFile file(folder + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(kErrInternal,
                          QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return QString::fromUtf8(file.readAll());
}

} // namespace orvane::admin
