#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace orvane::load {

// One workstation's own record of what it did: one JSON object a line, appended and never
// rewritten, so that after the run the parent knows what the database must hold. A line
// "begin" is written before an action touches the database, "ack" once it returned
// success, "fail" when it ended without; "ui" and "report" lines hold what reached the user.
class ActionJournal {
public:
    explicit ActionJournal(const QString &path);
    ~ActionJournal();
    ActionJournal(const ActionJournal &) = delete;
    ActionJournal &operator=(const ActionJournal &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }

    // Written at once: a killed process loses nothing that write() returned.
    void write(const QJsonObject &entry);
    // Also flushed to the disk before returning, for the acknowledgements.
    void writeSynced(const QJsonObject &entry);

    // Every complete line of a journal; a last line cut by a kill is left out.
    static QList<QJsonObject> read(const QString &path);

private:
    bool append(const QJsonObject &entry);

    int m_fd = -1;
    QString m_error;
};

} // namespace orvane::load
