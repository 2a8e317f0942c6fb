#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace orvane {

struct DbError {
    int number = 0;
    QString description;
};

// Forward-only, read-only result of a statement. Copies share the same cursor.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset &);
    Recordset &operator=(const Recordset &);

    bool eof() const;
    void moveNext();
    // Case-insensitive look-up; null variant for a null value. Throws 3265 for an unknown name.
    QVariant field(const QString &name) const;
    bool hasField(const QString &name) const;
    // Position of the first column of that name (any case), for value(); -1 when absent.
    int indexOf(const QString &name) const;
    QVariant value(int column) const;
    // The column names exactly as the statement produced them.
    QStringList columns() const;
    void close();
    bool isOpen() const;

    struct Impl;
    explicit Recordset(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> d;
};

// ADO-like connection over QtSql. "Provider=SQLOLEDB.1;..." reaches SQL Server through
// ODBC + FreeTDS; "Provider=SQLite;Data Source=<file>" the embedded database, whose
// statements are translated from T-SQL before they run.
class Connection {
public:
    enum State { Closed = 0, Open = 1 };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString connectionString() const;
    void setConnectionString(const QString &cs);

    // Throws OrvaneError on failure (and records it in errors()).
    void open();
    void open(const QString &connectionString);
    State state() const;
    bool isOpen() const { return state() == Open; }
    void close();

    // Runs one T-SQL statement. Throws OrvaneError (3709 when closed or broken).
    // recordsAffected, when given, receives the rows the statement inserted, changed or
    // deleted (-1 for a statement that returns rows).
    Recordset execute(const QString &sql, qint64 *recordsAffected = nullptr);

    // One transaction at a time, as ADO's BeginTrans/CommitTrans/RollbackTrans. On the
    // embedded database it takes the write lock at once, so two processes never both
    // read, then both wait to write. Prefer DbTransaction, which rolls back on unwind.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    QList<DbError> errors() const;
    void clearErrors();

    // Called once when a live link is found broken (server gone or restarted, session
    // ended, database file replaced), before the statement fails with 3709, so a window
    // can show its disconnected state at once. The handler must not throw.
    void setLostHandler(std::function<void()> handler);

    bool isSqlite() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace orvane
