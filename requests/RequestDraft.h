#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

class QLockFile;

namespace orvane {

// What an editor holds that was not saved yet, kept in a file of the user's own so that a
// crash or a power cut loses nothing. Each editor has its own draft, held under a lock
// while the editor lives; a draft whose lock is gone or stale belongs to an editor that
// ended without saving or discarding, and is offered again. Drafts are written through a
// scratch file and a rename, readable by their owner only, in a folder only the owner
// can enter.
class RequestDraft {
public:
    // databaseKey: the database the requests belong to (see keyOf).
    explicit RequestDraft(QString databaseKey);
    // Lets go of the lock; the file stays, to be offered again.
    ~RequestDraft();
    RequestDraft(const RequestDraft &) = delete;
    RequestDraft &operator=(const RequestDraft &) = delete;

    // The user's draft folder (under the user's own data location), unless set.
    static QString folder();
    static void setFolder(const QString &folder); // empty: the default
    // A short key for a connection string, so that drafts of another database are not
    // offered here (the string itself may hold a password: only a hash is kept).
    static QString keyOf(const QString &connectionString);

    // Writes the draft of request `assistId` (0: a new request). Returns false, with a
    // warning on stderr, when it cannot be written.
    bool write(int assistId, const QJsonObject &content);
    // Removes this editor's draft.
    void remove();
    bool exists() const;
    QString path() const { return m_path; }

    // The latest draft of `assistId` (0: new requests) left by an editor that is gone; this
    // object takes it over, so no one else offers it meanwhile.
    struct Found {
        QJsonObject content;
        QDateTime written;
    };
    std::optional<Found> adoptOrphan(int assistId);

private:
    QString fileName(int assistId) const;
    QString m_key;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace orvane
