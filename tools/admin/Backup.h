#pragma once

#include "tools/admin/BackupManifest.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace orvane::admin {

// Backups of the embedded databases. A backup is a folder holding a consistent copy of
// Nextrel.db and Licserver.db and manifest.json; it only gets its name once every copy
// has been checked, so a folder under that name is always complete.
class Backup {
public:
    // Copies both databases of sourceFolder while other programs go on writing. to: an
    // existing folder receives a new "orvane-backup-<UTC time>" inside it (and only the
    // newest keep of those stay when keep > 0); any other path becomes the backup folder.
    // Returns the backup folder. Throws OrvaneError.
    static QString make(const QString &sourceFolder, const QString &to, int keep);

    // Puts the backup in from back into targetFolder. Refused when the backup fails its
    // checks, or while any other process has one of the target files open; a file it
    // replaces is kept beside it as "<name>.before-restore-<time>", readable by its owner
    // only. Returns one line per database. Throws OrvaneError; a failure changes nothing.
    static QStringList restore(const QString &from, const QString &targetFolder);

    // The folder logic of make for any kind of copy: fill writes the copies into the folder
    // it is given, checks them and says what they are.
    using Filler = std::function<QList<BackupManifest::Database>(const QString &folder)>;
    static QString makeWith(const QString &to, int keep, const Filler &fill);

    static void syncFile(const QString &path);
    static QString timeStamp(); // UTC, for names

    static inline const QString kNamePrefix = QStringLiteral("orvane-backup-");
};

} // namespace orvane::admin
