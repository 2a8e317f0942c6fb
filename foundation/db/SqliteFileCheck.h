#pragma once

#include <QString>

namespace orvane {

// PRAGMA user_version of the embedded schema this build writes and reads.
constexpr int kSqliteSchemaVersion = 3;

// What a file at a database path is, found by reading it only: nothing is written and no
// journal mode is changed, so a file that is not ours stays exactly as it was.
struct SqliteFileCheck {
    enum Kind {
        Ours,         // our schema, current
        Earlier,      // our schema, made by an earlier build: to be upgraded
        Foreign,      // a SQLite database of some other program
        NotADatabase, // not SQLite at all, or empty
        Unreadable,   // could not be read (locked, no access); see error
    };
    Kind kind = Unreadable;
    int userVersion = 0;
    QString error;
};

// noWriter: nobody can be writing the file (no write-ahead log, no write access), so it
// is read without taking locks, as a read-only folder requires.
SqliteFileCheck checkSqliteFile(const QString &path, bool noWriter = false);

} // namespace orvane
