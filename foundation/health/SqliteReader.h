#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace orvane {

// One of our database files opened through SQLite alone, with our collation and functions,
// for checks that must not rely on the program's own database layer. Read-write without
// create, so a write-ahead log left by a killed process is recovered rather than refused;
// readOnly opens a file nobody may change under us (a backup copy) without side files.
class SqliteReader {
public:
    enum class Mode { Normal, ReadOnly };
    explicit SqliteReader(const QString &file, Mode mode = Mode::Normal);
    ~SqliteReader();
    SqliteReader(const SqliteReader &) = delete;
    SqliteReader &operator=(const SqliteReader &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString error() const { return m_error; }
    sqlite3 *handle() const { return m_db; }

    // Runs sql with integer parameters ?1, ?2, ... and hands each row to onRow.
    bool each(const char *sql, const QList<qint64> &params, const std::function<void(sqlite3_stmt *)> &onRow);
    qint64 scalar(const char *sql);
    // "ok", or the problems SQLite found, joined; the error when the check could not run.
    QString integrity();
    // The user tables (not SQLite's own) and their rows.
    bool tableCounts(QList<std::pair<QString, qint64>> &counts);

    static QString text(sqlite3_stmt *s, int column);

private:
    QString m_file;
    sqlite3 *m_db = nullptr;
    QString m_error;
};

} // namespace orvane
