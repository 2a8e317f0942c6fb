#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvane {

// Where a PostgreSQL server is, as the connection string says it ("host", "host,port" or a
// Unix socket folder).
struct PgServer {
    QString server;
    QString user;
    QString password;
};

// Creates database `name` on the server and runs the scripts in it, in order, each in one
// transaction with the rest. An existing database is an error unless replace, which drops
// it first. Throws OrvaneError with the server's message; a half-made database is dropped.
void createPgDatabase(const PgServer &server, const QString &name, const QStringList &scripts, bool replace);

// Copies every row of every table the PostgreSQL database shares with the SQLite file
// (the columns both have), then moves each key sequence past the largest key copied, so
// the next insert numbers on from there. Tables copied into must be empty.
void copySqliteToPg(const QString &sqliteFile, const PgServer &server, const QString &database);

// Runs one script on the database (maintenance: ANALYZE, checks). Throws OrvaneError.
void execPg(const PgServer &server, const QString &database, const QString &script);

// The first column of the first row of a query in the server's own dialect, as text; null
// when there is no row or the value is NULL (checks and tools). Throws OrvaneError.
QVariant valuePg(const PgServer &server, const QString &database, const QString &sql);

// The connection string for a database of that server.
QString pgConnectionString(const PgServer &server, const QString &database);

} // namespace orvane
