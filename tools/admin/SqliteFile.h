#pragma once

#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace orvane::admin {

// A SQLite file opened through the C API, for scripts in SQLite's own dialect (DDL,
// demo data) and bulk loading. Every failure throws OrvaneError with SQLite's message.
class SqliteFile {
public:
    // create: make the file when missing; otherwise it must exist. ":memory:" is a
    // database of this connection alone.
    SqliteFile(const QString &path, bool create);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    // Runs a script of any number of statements.
    void exec(const QString &script);
    // One statement with positional parameters ?1, ?2 ...
    void exec(const QString &sql, const QVariantList &params);
    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(const QString &context) const;

    // Removes a database file with its journal side files.
    static bool remove(const QString &path);

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};

// A prepared statement for bulk inserts: bind, step, reset.
class Statement {
public:
    Statement(SqliteFile &file, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, qint64 value);
    Statement &bind(int index, double value);
    // UTF-8 text, copied: a temporary may be bound.
    Statement &bind(int index, const QByteArray &utf8);
    Statement &bindNull(int index);
    void run();

private:
    SqliteFile &m_file;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace orvane::admin
