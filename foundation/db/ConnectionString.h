#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One "Key=Value" of an ADO-form connection string, the key as written.
struct ConnectionPair {
    QString key;
    QString value;
    bool operator==(const ConnectionPair &) const = default;
};
using ConnectionPairs = QList<ConnectionPair>;

// The ADO form "Key=Value;Key=Value;..." is the one text every connection string has, whatever
// the provider: the settings, the connection definitions and Connection all speak it. Values
// are quoted the way ADO reads them ("..." with "" for a quote inside), and only when needed,
// so plain values give the familiar text. Keys are ours and hold neither "=" nor ";".
QString buildConnectionString(const ConnectionPairs &pairs);

// Reads the ADO form back. Keys are trimmed and keep their spelling; values are unquoted.
// Nullopt, with the reason in problem, for a part without "=", text after a closing quote,
// an unterminated quote, an empty key, or a key given twice (in any letter case): a value
// that slipped out of its place must never pass for a key.
std::optional<ConnectionPairs> parseConnectionPairs(const QString &cs, QString *problem = nullptr);

// The value of key (any letter case); empty when absent.
QString connectionValue(const ConnectionPairs &pairs, const QString &key);

// What an ADO-form connection string asks for, in QtSql terms.
struct ConnectionTarget {
    enum Kind { Unknown, Sqlite, SqlServer, Postgres };
    Kind kind = Unknown;
    QString sqlitePath;         // absolute path of the database file
    QString odbcConnectString;  // DSN-less FreeTDS string
    QString odbcConnectOptions; // QODBC connect options (time-outs)
    // PostgreSQL: host is a name, an address or a Unix socket folder; port 0 for the default.
    QString pgHost;
    int pgPort = 0;
    QString pgDatabase;
    QString pgUser;
    QString pgPassword;
    int connectTimeout = 15; // seconds
    QString problem;         // why kind is Unknown, for the error text
};

// Each provider reads the pairs into its own target, quoting every value as that provider's
// own parser reads it (FreeTDS: braces; see odbcValue). A new provider is one more entry in the
// table in the .cpp and one more Kind.
ConnectionTarget parseConnectionString(const QString &cs);

// "Provider=SQLite;Data Source=<file>", the embedded database.
QString sqliteConnectionString(const QString &file);
// "Provider=PostgreSQL;Data Source=<host[,port]>;Initial Catalog=<db>;User ID=..;Password=..".
QString postgresConnectionString(const QString &server, const QString &database, const QString &user,
                                 const QString &password);

// A value as the FreeTDS ODBC driver reads it: in braces when its parser could split on it.
// Nullopt for a value holding "};", which that driver cannot take in any form.
std::optional<QString> odbcValue(const QString &value);
// SQLite URI that opens an existing file read-write and never creates one.
QString sqliteUri(const QString &path);
// The FreeTDS driver as unixODBC knows it: its registered name, else the library path.
QString freeTdsDriver();

} // namespace orvane
