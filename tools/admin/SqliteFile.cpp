/*
 * Wraps one SQLite connection and its prepared statements, and turns every error into an
 * OrvaneError through fail, which reads the connection's last message. A Statement borrows its
 * SqliteFile, so the file must outlive it. run() steps once, then resets and clears the bindings,
 * so one Statement can be bound and run again for each row.
 */
#include "tools/admin/SqliteFile.h"

#include "foundation/db/SqliteFunctions.h"
#include "foundation/errors/OrvaneError.h"

#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::admin {

SqliteFile::SqliteFile(const QString &path, bool create) : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    // A new file is shared by the technicians' group, never by everyone: SQLite gives its
    // journal files the same mode.
    if (create && path != QLatin1String(":memory:") && !QFile::exists(path)) {
        // O_EXCL creates the file only if it is still missing; if another process made it first,
        // SQLite opens that one. fchmod sets 0660 exactly, because the umask reduces the mode
        // given to open.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
        if (fd >= 0) {
            ::fchmod(fd, 0660);
            ::close(fd);
        }
    }
    // Without create, a missing file makes the open fail instead of producing an empty database.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(native.constData(), &m_db, flags, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open"));
    // Waits up to 30 seconds on another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 30000);
    // The schema's texts use the program's collation.
    if (!registerTsqlFunctions(m_db))
        fail(QStringLiteral("cannot register functions"));
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

void SqliteFile::fail(const QString &context) const
{
    // m_db stays null only when SQLite could not allocate a connection at all.
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    throw OrvaneError(kErrInternal, QStringLiteral("%1: %2: %3").arg(m_path, context, message));
}

void SqliteFile::exec(const QString &script)
{
    char *error = nullptr;
    // sqlite3_exec stops at the first failing statement, and the statements before it stay applied
    // unless the script opens its own transaction.
    if (sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw OrvaneError(kErrInternal, QStringLiteral("%1: %2").arg(m_path, message));
    }
}

void SqliteFile::exec(const QString &sql, const QVariantList &params)
{
    const QByteArray utf8 = sql.toUtf8();
    Statement statement(*this, utf8.constData());
    // params[0] binds ?1 and params[1] binds ?2. Int and LongLong bind as integers, Double as
    // real, and any other type, bool included, as its toString() text.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params.at(i);
        if (value.isNull())
            statement.bindNull(i + 1);
        else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            statement.bind(i + 1, value.toLongLong());
        else if (value.typeId() == QMetaType::Double)
            statement.bind(i + 1, value.toDouble());
        else
            statement.bind(i + 1, value.toString().toUtf8());
    }
    statement.run();
}

bool SqliteFile::remove(const QString &path)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    // The side files' removal results are ignored. The result is true when the main file is gone,
    // including when it never existed.
    return !QFile::exists(path) || QFile::remove(path);
}

Statement::Statement(SqliteFile &file, const char *sql) : m_file(file)
{
    if (sqlite3_prepare_v2(file.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        file.fail(QStringLiteral("cannot prepare \"%1\"").arg(QString::fromUtf8(sql)));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &utf8)
{
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

void Statement::run()
{
    const int rc = sqlite3_step(m_stmt);
    // A step that returns a row counts as success, and the row is not read.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        m_file.fail(QStringLiteral("statement failed")); // before the reset clears the message
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

} // namespace orvane::admin
