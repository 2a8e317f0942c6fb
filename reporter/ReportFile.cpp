#include "reporter/ReportFile.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/platform/Cp1252.h"
#include "reporter/UploadMessage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// A writer that holds the lock longer than this has stopped; the change is given up.
constexpr int kLockWaitMs = 10000;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ReportFile::Result notWritten(const QString &why)
{
    return {ReportFile::Outcome::NotWritten, why};
}

// flock belongs to the open file description: no other descriptor this process opens or
// closes can drop it, and the system drops it when the holder dies.
class FolderLock {
public:
    explicit FolderLock(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno == EACCES)
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_why = systemReason(errno);
            return;
        }
        // A holder keeps it for one rewrite of a small file. Waiting in short steps, and not
        // for ever, keeps a stopped holder from freezing the caller for good.
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_why = systemReason(errno);
                return;
            }
            if (waited.hasExpired(kLockWaitMs)) {
                m_why = QStringLiteral("another process holds %1").arg(path);
                return;
            }
            ::usleep(2000);
        }
        m_locked = true;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool locked() const { return m_locked; }
    QString why() const { return m_why; }

private:
    int m_fd = -1;
    bool m_locked = false;
    QString m_why;
};

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Only a writer holding the lock makes scratch files, so those found by the holder were
// left by one that died.
void removeLeftScratch(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({QStringLiteral("ErrorReport.*.tmp"), QStringLiteral("ErrorReport.tmp")}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

struct Existing {
    bool present = false;
    mode_t mode = 0;
    QByteArray bytes;
};

std::optional<Existing> readExisting(const QString &path, QString &why)
{
    Existing e;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return e;
        why = systemReason(errno);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return std::nullopt;
    }
    e.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return std::nullopt;
    }
    e.present = true;
    e.mode = st.st_mode & 07777;
    return e;
}

// The new file is complete and on the disk before it takes the report file's name; until
// then the old file stays as it was.
ReportFile::Result replaceFile(const QString &folder, const QString &path, const QByteArray &content,
                               mode_t mode)
{
    QByteArray scratch;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        scratch = QFile::encodeName(folder) + "/ErrorReport." + QByteArray::number(::getpid()) + '.' +
                  QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        fd = ::open(scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return notWritten(systemReason(errno));
    if (mode)
        ::fchmod(fd, mode);
    int error = 0;
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0 && !error) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0) {
            data += n;
            left -= n;
        }
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(scratch.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(scratch.constData());
        return notWritten(systemReason(error));
    }
    syncFolder(folder);
    return {};
}

// A new account has no data folder yet: every missing parent is made too. Reports may quote
// what the user was working on, so the folders made for them are the user's alone. Another
// reporter may make one of them at the same moment: that is no failure.
// 0, or the system's error.
int makeFolders(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    const auto isFolder = [](const QByteArray &p) {
        struct stat st {};
        return ::stat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    if (isFolder(path))
        return 0;
    for (qsizetype cut = path.indexOf('/', 1);; cut = path.indexOf('/', cut + 1)) {
        const QByteArray part = cut < 0 ? path : path.left(cut);
        if (!isFolder(part) && ::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (cut < 0)
            break;
    }
    return isFolder(path) ? 0 : ENOTDIR;
}

struct RawLine {
    qsizetype begin; // its first byte
    qsizetype end;   // the first byte of its line end
    qsizetype next;  // the first byte of the next line
};

// As splitLines, on the bytes, so that lines set aside keep every byte as found.
QList<RawLine> rawLines(const QByteArray &bytes)
{
    QList<RawLine> lines;
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        qsizetype next = i + 1;
        if (c == '\r' && next < n && bytes.at(next) == '\n')
            ++next;
        lines.append({start, i, next});
        start = next;
        i = next - 1;
    }
    if (start < n)
        lines.append({start, n, n});
    return lines;
}

QByteArray endedLines(QByteArray bytes)
{
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        bytes += "\r\n";
    return bytes;
}

} // namespace

ReportFile::ReportFile(QString folder) : m_folder(std::move(folder)) {}

QString ReportFile::standardFolder()
{
    // Without a common data folder named, the platform falls back on the user's data
    // folder itself, while scripts/run.sh names "orvane" below it. The bus that starts
    // Faultline and the shell that runs "--check-reports" may differ in that, so the
    // reporter settles on the one folder the README gives for both.
    QString base = qEnvironmentVariable("ORVANE_COMMON_APPDATA").trimmed();
    if (base.isEmpty())
        base =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvane");
    else
        base = SpecialFolder(kFolderCommonAppData);
    return base + QStringLiteral("/Deri07");
}

ReportFile ReportFile::standard()
{
    return ReportFile(standardFolder());
}

QString ReportFile::path() const
{
    return m_folder + QStringLiteral("/ErrorReport.txt");
}

QString ReportFile::lockPath() const
{
    return m_folder + QStringLiteral("/ErrorReport.lock");
}

QString ReportFile::quarantinePath() const
{
    return m_folder + QStringLiteral("/ErrorReport.quarantine.txt");
}

QStringList ReportFile::splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QByteArray ReportFile::encodeLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += toCp1252(line);
        out += "\r\n";
    }
    return out;
}

std::optional<QByteArray> ReportFile::readBytes() const
{
    // No lock: the file is only ever replaced whole, so a reader sees one version of it.
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QStringList> ReportFile::readLines() const
{
    const std::optional<QByteArray> bytes = readBytes();
    if (!bytes)
        return std::nullopt;
    return splitLines(fromCp1252(*bytes));
}

std::optional<ReportFile::Contents> ReportFile::read() const
{
    const std::optional<QByteArray> bytes = readBytes();
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

QList<ReportRecord> ReportFile::records(const QStringList &lines)
{
    return parse(encodeLines(lines)).records;
}

ReportFile::Contents ReportFile::parse(const QByteArray &bytes)
{
    const QList<RawLine> lines = rawLines(bytes);
    const qsizetype n = lines.size();
    const auto text = [&](qsizetype i) {
        return QByteArrayView(bytes).sliced(lines[i].begin, lines[i].end - lines[i].begin);
    };
    const QByteArray marker = toCp1252(ReportRecord::kMarker);
    const auto isMarker = [&](qsizetype i) { return text(i) == marker; };
    constexpr qsizetype kTimeLine = ReportRecord::kLineCount - 2; // counted from the marker

    // Whether a whole record's marker is on each line, worked out from the end: a record is
    // whole only when none begins inside it.
    QList<bool> whole(n, false);
    for (qsizetype i = n - 1 - kTimeLine; i >= 0; --i) {
        if (!isMarker(i) || !UploadStreamSplitter::isTime(text(i + kTimeLine)))
            continue;
        bool inner = false;
        for (qsizetype j = i + 2; j <= i + kTimeLine && !inner; ++j)
            inner = whole[j] && text(j - 1).isEmpty();
        whole[i] = !inner;
    }

    Contents out;
    qsizetype placed = 0; // lines before it belong to a record or were set aside
    const auto setAside = [&](qsizetype to) {
        bool blank = true;
        for (qsizetype k = placed; k < to && blank; ++k)
            blank = text(k).isEmpty();
        if (!blank)
            out.broken << endedLines(
                bytes.mid(lines[placed].begin, lines[to - 1].next - lines[placed].begin));
        placed = to;
    };
    const auto field = [&](qsizetype i) { return fromCp1252(text(i).toByteArray()); };
    for (qsizetype i = 0; i < n; ++i) {
        if (!isMarker(i))
            continue;
        // Each record cut short is set aside on its own, with its empty first line.
        setAside(i > placed && text(i - 1).isEmpty() ? i - 1 : i);
        if (!whole[i])
            continue;
        out.records << ReportRecord{field(i + 1), field(i + 2), field(i + 3),
                                    field(i + 4), field(i + 5), field(i + 6)};
        placed = i + kTimeLine + 1;
        i += kTimeLine;
    }
    setAside(n);
    return out;
}

ReportFile::Result ReportFile::append(const ReportRecord &record) const
{
    if (const int error = makeFolders(m_folder))
        return {Outcome::NoFolder, systemReason(error)};
    const FolderLock lock(lockPath());
    if (!lock.locked())
        return notWritten(lock.why());
    removeLeftScratch(m_folder);
    QString why;
    // Saved records that cannot be read must not be replaced by the new one alone.
    std::optional<Existing> existing = readExisting(path(), why);
    if (!existing)
        return notWritten(why);
    // A last line without its end would swallow the new record's empty first line.
    const QByteArray content = endedLines(existing->bytes) + encodeLines(record.fileLines());
    return replaceFile(m_folder, path(), content, existing->mode);
}

ReportFile::Result ReportFile::removeRecords(const QList<ReportRecord> &sent) const
{
    const FolderLock lock(lockPath());
    if (!lock.locked())
        return notWritten(lock.why());
    removeLeftScratch(m_folder);
    QString why;
    const std::optional<Existing> existing = readExisting(path(), why);
    if (!existing)
        return notWritten(why);
    if (!existing->present)
        return {};

    const Contents contents = parse(existing->bytes);
    QList<ReportRecord> toRemove = sent;
    QStringList kept;
    for (const ReportRecord &r : contents.records) {
        const qsizetype found = toRemove.indexOf(r);
        if (found >= 0)
            toRemove.removeAt(found);
        else
            kept << r.fileLines();
    }
    if (toRemove.size() == sent.size() && contents.broken.isEmpty())
        return {}; // nothing to change

    Result result;
    if (!contents.broken.isEmpty()) {
        // In the quarantine before they leave the report file: a failure in between leaves
        // them in both, never in neither.
        const std::optional<Existing> held = readExisting(quarantinePath(), why);
        if (!held)
            return notWritten(why);
        const Result quarantined =
            replaceFile(m_folder, quarantinePath(), endedLines(held->bytes) + contents.broken.join(),
                        held->present ? held->mode : existing->mode);
        if (!quarantined.ok())
            return quarantined;
        result.setAside = int(contents.broken.size());
    }
    if (kept.isEmpty()) {
        if (::unlink(QFile::encodeName(path()).constData()) != 0 && errno != ENOENT)
            return notWritten(systemReason(errno));
        syncFolder(m_folder);
        return result;
    }
    const Result replaced = replaceFile(m_folder, path(), encodeLines(kept), existing->mode);
    if (!replaced.ok())
        return replaced;
    return result;
}

ReportFile::Result ReportFile::remove() const
{
    if (!QFile::exists(m_folder))
        return {};
    const FolderLock lock(lockPath());
    if (!lock.locked())
        return notWritten(lock.why());
    if (::unlink(QFile::encodeName(path()).constData()) != 0 && errno != ENOENT)
        return notWritten(systemReason(errno));
    syncFolder(m_folder);
    return {};
}

} // namespace orvane
