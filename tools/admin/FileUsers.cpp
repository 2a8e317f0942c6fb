/*
 * Finds the processes that have a database file open by combining two sources: fcntl probes on
 * SQLite's lock bytes of the file and its -shm companion, and a scan of every /proc/<pid>/fd for
 * links to the file or its -wal, -shm and -journal companions. A lock whose holder reports no pid
 * counts only as an anonymous user. The results are merged into one set, sorted by pid and named
 * from /proc/<pid>/comm.
 */
#include "tools/admin/FileUsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::admin {

namespace {

// SQLite's lock bytes: the "DMS" byte of the shared-memory file, which every connection
// in write-ahead mode holds shared, and the shared range of the database file itself.
constexpr off_t kShmDmsByte = 128;
constexpr off_t kDbSharedFirst = 0x40000000 + 2;
constexpr off_t kDbSharedBytes = 510;

QString processName(pid_t pid)
{
    // comm holds the short command name; when it cannot be read, the description falls back to the
    // pid alone.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString name =
        comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                          : QStringLiteral("process %1 (%2)").arg(pid).arg(name);
}

// The process holding a lock on [start, start+length) of path, or 0.
pid_t lockHolder(const QString &path, off_t start, off_t length)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // F_GETLK with a write-lock probe reports any shared or exclusive lock that another process
    // holds on the range. This process's own locks never conflict, so they are not reported.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    // The result is 0 when no lock is held, the holder's pid when one is reported, and -1 when a
    // lock is held but its l_pid is not positive.
    return held ? (probe.l_pid > 0 ? probe.l_pid : -1) : 0;
}

} // namespace

QStringList FileUsers::of(const QString &databaseFile)
{
    const QString file = QFileInfo(databaseFile).absoluteFilePath();
    QSet<pid_t> pids;
    bool anonymous = false;
    // A positive pid is recorded, a negative one marks an anonymous holder, and zero is ignored.
    const auto note = [&](pid_t pid) {
        if (pid > 0)
            pids.insert(pid);
        else if (pid < 0)
            anonymous = true;
    };
    note(lockHolder(file + QStringLiteral("-shm"), kShmDmsByte, 1));
    note(lockHolder(file, kDbSharedFirst, kDbSharedBytes));

    // The fd links resolve to absolute paths, which is why the file was made absolute first.
    const QSet<QString> names{file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                              file + QStringLiteral("-journal")};
    const pid_t self = ::getpid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        // This process is skipped because it may hold the file open itself.
        if (!number || pid == self)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (names.contains(fd.symLinkTarget())) {
                pids.insert(pid);
                break;
            }
        }
    }
    QList<pid_t> sorted(pids.cbegin(), pids.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList users;
    for (const pid_t pid : sorted)
        users << processName(pid);
    // The anonymous holder is named only when no pid was found by any other means.
    if (anonymous && users.isEmpty())
        users << QStringLiteral("a process on another machine");
    return users;
}

} // namespace orvane::admin
