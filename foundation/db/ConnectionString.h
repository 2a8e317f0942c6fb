#pragma once

#include <QHash>
#include <QString>

namespace orvane {

// What an ADO-style connection string asks for, in QtSql terms.
struct ConnectionTarget {
    enum Kind { Unknown, Sqlite, SqlServer };
    Kind kind = Unknown;
    QString sqlitePath;         // absolute path of the database file
    QString odbcConnectString;  // DSN-less FreeTDS string
    QString odbcConnectOptions; // QODBC connect options (time-outs)
    QString problem;            // why kind is Unknown, for the error text
};

// "Key=Value;..." with ADO's quoting ("..." or '...'); keys lower-case, trimmed.
QHash<QString, QString> parseAdoPairs(const QString &cs);
ConnectionTarget parseConnectionString(const QString &cs);
// SQLite URI that opens an existing file read-write and never creates one.
QString sqliteUri(const QString &path);
// The FreeTDS driver as unixODBC knows it: its registered name, else the library path.
QString freeTdsDriver();

} // namespace orvane
