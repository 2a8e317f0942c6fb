/*
 * Keeps one workstation's append-only file of compact JSON lines and reads such files back. The
 * constructor opens the file for appending and ends a cut last line. write and writeSynced both go
 * through append, and writeSynced adds fsync. read parses each non-empty line on its own. Failures
 * are kept in m_error and not thrown.
 */
#include "tools/load/ActionJournal.h"

#include <QFile>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvane::load {

ActionJournal::ActionJournal(const QString &path)
{
    // O_APPEND makes every write land at the current end of the file. Mode 0600 applies only when
    // the file is created.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A line cut by a kill is ended, so that it does not swallow the next one.
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    char last = '\n';
    // pread reads the last byte without moving the offset. An empty file, or one that already ends
    // in a newline, gets nothing added.
    if (size > 0 && ::pread(m_fd, &last, 1, size - 1) == 1 && last != '\n')
        (void)!::write(m_fd, "\n", 1);
}

ActionJournal::~ActionJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ActionJournal::append(const QJsonObject &entry)
{
    if (m_fd < 0)
        return false;
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    line.append('\n');
    // One write call per line, so lines of a killed process are whole or cut at the end.
    qsizetype done = 0;
    // A short write goes on from where it stopped, and EINTR retries the same range.
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        done += n;
    }
    return true;
}

void ActionJournal::write(const QJsonObject &entry)
{
    append(entry);
}

void ActionJournal::writeSynced(const QJsonObject &entry)
{
    // fsync runs only when the whole line was written. Its failure is kept in m_error but not
    // returned to the caller.
    if (append(entry) && ::fsync(m_fd) != 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

QList<QJsonObject> ActionJournal::read(const QString &path)
{
    QList<QJsonObject> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray all = file.readAll();
    for (const QByteArray &line : all.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // Lines that are not valid JSON, or not a JSON object, are skipped, so a cut last line
        // never reaches the caller.
        if (error.error == QJsonParseError::NoError && doc.isObject())
            entries.append(doc.object());
    }
    return entries;
}

} // namespace orvane::load
