/*
 * Stores each editor's unsaved form as a compact JSON file next to a QLockFile that marks it as in
 * use. The file is named after a database key, the request number (or "novo") and a random UUID.
 * write creates and locks a fresh file the first time, or when the request number changes, and
 * rewrites that file in place afterwards. remove deletes the file and drops the lock. adoptOrphan
 * scans for drafts whose lock it can take and hands the newest readable one to its caller.
 */
#include "requests/RequestDraft.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <utility>

namespace orvane {

namespace {

QString &folderOverride()
{
    // Empty until setFolder is called; while it is empty, folder() uses the default location.
    static QString folder;
    return folder;
}

const QString kSuffix = QStringLiteral(".draft");

QString idPart(int assistId)
{
    return assistId == 0 ? QStringLiteral("novo") : QString::number(assistId);
}

bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Gives owner-only read, write and enter rights on the folder itself; failing to set them
    // fails the caller.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

RequestDraft::RequestDraft(QString databaseKey) : m_key(std::move(databaseKey)) {}

RequestDraft::~RequestDraft() = default;

QString RequestDraft::folder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/drafts");
}

void RequestDraft::setFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString RequestDraft::keyOf(const QString &connectionString)
{
    // Keeps the first 16 hex digits of the SHA-256 of the string, so equal connection strings
    // share their drafts.
    return QString::fromLatin1(
        QCryptographicHash::hash(connectionString.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString RequestDraft::fileName(int assistId) const
{
    return folder() + QLatin1Char('/') + m_key + QLatin1Char('-') + idPart(assistId) + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::WithoutBraces) + kSuffix;
}

bool RequestDraft::write(int assistId, const QJsonObject &content)
{
    const QString prefix = m_key + QLatin1Char('-') + idPart(assistId) + QLatin1Char('-');
    QString target = m_path;
    std::unique_ptr<QLockFile> lock;
    // A request saved for the first time gets a draft of its number.
    if (target.isEmpty() || !QFileInfo(target).fileName().startsWith(prefix)) {
        if (!makePrivateFolder(folder())) {
            qWarning("Cannot make the draft folder %s", qPrintable(folder()));
            return false;
        }
        target = fileName(assistId);
        lock = std::make_unique<QLockFile>(target + QStringLiteral(".lock"));
        // A lock that cannot be taken at once fails the write, and no file is written.
        if (!lock->tryLock(0)) {
            qWarning("Cannot lock the draft %s", qPrintable(target));
            return false;
        }
    } else if (!makePrivateFolder(folder())) {
        qWarning("Cannot make the draft folder %s", qPrintable(folder()));
        return false;
    }

    QSaveFile file(target);
    // QSaveFile writes beside the target and renames it on commit, so a failed write leaves the
    // previous draft whole.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(content).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qWarning("Cannot write the draft %s: %s", qPrintable(target), qPrintable(file.errorString()));
        return false;
    }
    // Only a newly made file is adopted. The old draft, if any, is deleted and its lock released
    // once the new file is written.
    if (lock) {
        remove();
        m_path = target;
        m_lock = std::move(lock);
    }
    return true;
}

void RequestDraft::remove()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    m_path.clear();
    m_lock.reset(); // unlocks, which removes the lock file
}

bool RequestDraft::exists() const
{
    return !m_path.isEmpty() && QFile::exists(m_path);
}

std::optional<RequestDraft::Found> RequestDraft::adoptOrphan(int assistId)
{
    QDir dir(folder());
    QFileInfoList drafts = dir.entryInfoList(
        {m_key + QLatin1Char('-') + idPart(assistId) + QStringLiteral("-*") + kSuffix}, QDir::Files);
    // Newest first, so the first draft that can be locked and parsed wins.
    std::sort(drafts.begin(), drafts.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    for (const QFileInfo &info : drafts) {
        auto lock = std::make_unique<QLockFile>(info.filePath() + QStringLiteral(".lock"));
        // Only a lock of a process that is gone counts as stale, however old it is.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue; // an editor that is still open, here or in another program
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (!doc.isObject())
            continue;
        // Drops whatever draft this object held before it takes over the found one.
        remove();
        m_path = info.filePath();
        m_lock = std::move(lock);
        return Found{doc.object(), info.lastModified()};
    }
    return std::nullopt;
}

} // namespace orvane
