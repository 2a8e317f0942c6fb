#pragma once

#include "foundation/db/PgSetup.h"

#include <QString>
#include <QStringList>

namespace orvane::admin {

// Backups of the two databases on a PostgreSQL server, in the same folders and manifest as
// the embedded ones: each a pg_dump custom-format dump (one consistent snapshot), checked
// by restoring it into a scratch database and counting the rows of every table there.
class ServerBackup {
public:
    ServerBackup(PgServer server, QString prefix);

    QString make(const QString &to, int keep) const;

    // Refused when the backup fails its checks or while anyone else is connected to a
    // target database. Each dump is restored into a new database first; only when its rows
    // match the manifest does it take the name, and the database it replaces is kept as
    // "<name>_prev<time>". Throws OrvaneError; a failure changes nothing.
    QStringList restore(const QString &from) const;

private:
    QList<std::pair<QString, qint64>> tableCounts(const QString &database) const;
    void dump(const QString &database, const QString &file) const;
    void restoreInto(const QString &file, const QString &database) const;
    void run(const QString &program, const QStringList &arguments) const;

    PgServer m_server;
    QString m_prefix;
};

} // namespace orvane::admin
