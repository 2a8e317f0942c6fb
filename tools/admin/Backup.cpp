/*
 * Makes and restores backups of the two embedded SQLite databases. make checks that both sources
 * exist, then hands makeWith a filler that copies each database through SQLite's online backup,
 * describes it for the manifest and flushes it to disk. makeWith builds the backup in a ".partial"
 * folder, writes manifest.json, syncs the folder and renames it into place, then prunes older
 * backups. restore verifies the backup and refuses while a target is open. It then stages every
 * copy as "<name>.restore" beside its target and only after that swaps them in, keeping each
 * replaced file and undoing the swaps newest first when one fails.
 */
#include "tools/admin/Backup.h"

#include "foundation/errors/OrvaneError.h"
#include "tools/admin/BackupManifest.h"
#include "tools/admin/FileUsers.h"
#include "tools/admin/SqliteFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::admin {

namespace {

// Copying, staging and swapping all follow this order, and the rollback in restore walks the swaps
// back in reverse.
const QStringList kDatabases{QStringLiteral("Nextrel.db"), QStringLiteral("Licserver.db")};

[[noreturn]] void fail(const QString &text)
{
    throw OrvaneError(kErrInternal, text);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Opens and fsyncs path; given a folder, this makes the names created or renamed in it durable.
// The descriptor is closed before the throw, so a failure leaks none.
void syncPath(const QString &path, int flags = O_RDONLY)
{
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        fail(QStringLiteral("cannot write %1 to disk").arg(path));
    }
    ::close(fd);
}

// std::rename replaces an existing destination on POSIX, so callers move a file away first when it
// must be kept.
void renameOrFail(const QString &from, const QString &to)
{
    if (std::rename(native(from).constData(), native(to).constData()) != 0)
        fail(QStringLiteral("cannot rename %1 to %2").arg(from, to));
}

// A consistent copy through SQLite's online backup: one read transaction, so writers in
// write-ahead mode go on meanwhile and the copy is the database as of one commit.
void copyDatabase(const QString &from, const QString &to, mode_t mode)
{
    // O_EXCL refuses an existing file, so every caller clears the destination first; fchmod then
    // sets the exact mode, which the umask may have narrowed in open.
    const int fd = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        fail(QStringLiteral("cannot create %1").arg(to));
    ::fchmod(fd, mode);
    ::close(fd);
    SqliteFile source(from, false);
    SqliteFile copy(to, false);
    sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup)
        copy.fail(QStringLiteral("cannot start the copy of %1").arg(from));
    int rc;
    // A step of -1 copies every page at once. While the source is busy or locked the step is
    // retried every 50 ms; waited grows by 50 per retry, so the loop gives up once it passes
    // 60000, after about one minute. Any other result stops the loop at once.
    for (int waited = 0; (rc = sqlite3_backup_step(backup, -1)) != SQLITE_DONE; waited += 50) {
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited > 60000)
            break;
        QThread::msleep(50);
    }
    // Called on every path, so the backup handle is released before a failure is reported.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        copy.fail(QStringLiteral("cannot copy %1").arg(from));
    // One self-contained file, with no write-ahead log beside it.
    copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

// Keeps the newest keep complete backups in folder. Names carry the UTC time as yyyyMMdd-HHmmss,
// so name order is time order and takeFirst removes the oldest; a "-2" suffix sorts after the same
// name without it. With keep 3 and five complete backups, the two oldest are removed.
void keepNewest(const QString &folder, int keep)
{
    QStringList backups;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({Backup::kNamePrefix + QLatin1Char('*')},
                                             QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only complete backups count, and only they are ever removed.
        if (!name.endsWith(QLatin1String(".partial")) &&
            QFileInfo::exists(dir.filePath(name) + QLatin1Char('/') + BackupManifest::kFileName))
            backups << name;
    }
    while (backups.size() > keep)
        QDir(dir.filePath(backups.takeFirst())).removeRecursively();
}

} // namespace

QString Backup::make(const QString &sourceFolder, const QString &to, int keep)
{
    // Both sources are checked before any folder is created, so a missing database leaves nothing
    // behind.
    for (const QString &name : kDatabases) {
        if (!QFileInfo::exists(sourceFolder + QLatin1Char('/') + name))
            fail(QStringLiteral("there is no %1 in %2 to back up").arg(name, sourceFolder));
    }
    return makeWith(to, keep, [&](const QString &folder) {
        QList<BackupManifest::Database> copies;
        for (const QString &name : kDatabases) {
            const QString copy = folder + QLatin1Char('/') + name;
            // Mode 0600 makes the copies readable by their owner only. describe throws when the
            // integrity check fails on the copy, and makeWith then discards the whole folder.
            copyDatabase(sourceFolder + QLatin1Char('/') + name, copy, 0600);
            copies.append(BackupManifest::describe(copy));
            syncPath(copy);
        }
        return copies;
    });
}

QString Backup::makeWith(const QString &to, int keep, const Filler &fill)
{
    // keep needs a folder in which backups accumulate; a path that is not a folder names this one
    // backup.
    const bool intoFolder = QFileInfo(to).isDir();
    if (keep > 0 && !intoFolder)
        fail(QStringLiteral("--keep needs an existing folder after --to (%1 is none)").arg(to));
    QString target = QFileInfo(to).absoluteFilePath();
    if (intoFolder) {
        target = QDir(target).filePath(kNamePrefix + Backup::timeStamp());
        // Timestamps have one-second resolution, so a second backup within the same second gets
        // "-2", then "-3", and so on.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = QDir(QFileInfo(to).absoluteFilePath())
                         .filePath(kNamePrefix + timeStamp() + QStringLiteral("-%1").arg(n));
    } else if (QFileInfo::exists(target)) {
        fail(QStringLiteral("%1 already exists").arg(target));
    }
    // Built under another name: a folder under the final name is always a whole backup.
    const QString partial = target + QStringLiteral(".partial");
    // Clears a ".partial" folder left by an earlier run that stopped midway.
    QDir(partial).removeRecursively();
    if (::mkdir(native(partial).constData(), 0700) != 0)
        fail(QStringLiteral("cannot create the folder %1").arg(partial));
    try {
        BackupManifest manifest;
        manifest.created = QDateTime::currentDateTimeUtc();
        manifest.databases = fill(partial);
        QFile file(partial + QLatin1Char('/') + BackupManifest::kFileName);
        // The manifest is written only after fill has checked every copy; keepNewest counts a
        // folder as complete only when it holds a manifest.
        if (!file.open(QIODevice::WriteOnly) || file.write(manifest.toJson()) < 0 || !file.flush())
            fail(QStringLiteral("cannot write %1").arg(file.fileName()));
        file.close();
        // The syncs go in this order: the manifest, then the folder's entries, then the rename,
        // then the parent folder so that the rename itself reaches the disk.
        syncPath(file.fileName());
        syncPath(partial);
        renameOrFail(partial, target);
        syncPath(QFileInfo(target).absolutePath());
    } catch (...) {
        // Any failure, including one thrown by fill, removes the partial folder and passes the
        // error on.
        QDir(partial).removeRecursively();
        throw;
    }
    // Pruning runs only after the new backup is in place, so a failed backup never removes older
    // ones.
    if (intoFolder && keep > 0)
        keepNewest(QFileInfo(to).absoluteFilePath(), keep);
    return target;
}

void Backup::syncFile(const QString &path)
{
    syncPath(path);
}

QString Backup::timeStamp()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QStringList Backup::restore(const QString &from, const QString &targetFolder)
{
    // verify throws on the first copy that is missing, changed or damaged, before anything in
    // targetFolder is touched.
    const BackupManifest manifest = BackupManifest::verify(from);
    for (const QString &name : kDatabases) {
        const BackupManifest::Database *copy = manifest.find(name);
        if (!copy || copy->kind != BackupManifest::kSqlite)
            fail(QStringLiteral("the backup %1 holds no %2 (a server's backup is restored with --provider "
                                "postgresql)")
                     .arg(from, name));
    }
    const QString folder = QDir(targetFolder).absolutePath();
    for (const QString &name : kDatabases) {
        const QString target = folder + QLatin1Char('/') + name;
        // Every target is checked before the folder is created or any copy is made.
        const QStringList users = FileUsers::of(target);
        if (!users.isEmpty())
            fail(QStringLiteral("%1 is open by %2: close OrvaneManager and every other program using it "
                                "first; nothing was restored")
                     .arg(target, users.join(QStringLiteral(", "))));
    }
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create the folder %1").arg(folder));

    // Every copy is in place beside its target before the first target is touched.
    const QString stamp = Backup::timeStamp();
    QStringList staged;
    try {
        for (const QString &name : kDatabases) {
            const QString target = folder + QLatin1Char('/') + name;
            const QString scratch = target + QStringLiteral(".restore");
            // Removes a scratch file left by an earlier run, since copyDatabase refuses an
            // existing file.
            SqliteFile::remove(scratch);
            struct stat info {};
            // The restored file takes the permission bits of the file it replaces; when there is
            // no such file, 0660.
            const mode_t mode = ::stat(native(target).constData(), &info) == 0 ? info.st_mode & 0777 : 0660;
            copyDatabase(from + QLatin1Char('/') + name, scratch, mode);
            syncPath(scratch);
            staged << scratch;
        }
    } catch (...) {
        // Only the scratch copies made so far exist at this point, and the targets are untouched.
        for (const QString &scratch : staged)
            SqliteFile::remove(scratch);
        throw;
    }

    QStringList lines;
    QList<std::pair<QString, QString>> done; // target, kept (empty: there was none)
    try {
        for (const QString &name : kDatabases) {
            const QString target = folder + QLatin1Char('/') + name;
            QString kept;
            if (QFileInfo::exists(target)) {
                // What the log still holds goes into the file that is kept.
                SqliteFile(target, false).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                kept = target + QStringLiteral(".before-restore-") + stamp;
                renameOrFail(target, kept);
                ::chmod(native(kept).constData(), 0600);
                // SQLite would otherwise take the side files of the old database as belonging to
                // the restored file.
                for (const char *side : {"-wal", "-shm", "-journal"})
                    QFile::remove(target + QLatin1String(side));
            }
            // Recorded before the scratch copy moves in, so a failure in that rename still brings
            // the kept file back.
            done.append({target, kept});
            renameOrFail(target + QStringLiteral(".restore"), target);
            lines << (kept.isEmpty() ? QStringLiteral("%1: restored").arg(target)
                                     : QStringLiteral("%1: restored (the file it replaced is kept as %2)")
                                           .arg(target, kept));
        }
        syncPath(folder);
    } catch (...) {
        // Undoes the swaps newest first: the restored file goes back to its ".restore" name and
        // the kept file back to the target name. Results are not checked, because a step that
        // never happened makes its rename fail.
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            std::rename(native(it->first).constData(),
                        native(it->first + QStringLiteral(".restore")).constData());
            if (!it->second.isEmpty())
                std::rename(native(it->second).constData(), native(it->first).constData());
        }
        for (const QString &scratch : staged)
            SqliteFile::remove(scratch);
        throw;
    }
    return lines;
}

} // namespace orvane::admin
