#pragma once

#include <QString>
#include <QStringList>

namespace orvane::admin {

// Which other processes have a database file open, so that nothing replaces a file under
// a running program. Looks at the lock SQLite takes on the shared-memory file of every
// connection in write-ahead mode (any user's process), at the locks of a transaction on the
// file itself, and at the open files of this user's processes (an idle connection of any
// journal mode). Must be called while this process holds no SQLite connection on the file:
// closing a descriptor would drop that connection's locks.
class FileUsers {
public:
    // One description per process found, e.g. "process 1234 (OrvaneManager)"; empty when none.
    static QStringList of(const QString &databaseFile);
};

} // namespace orvane::admin
