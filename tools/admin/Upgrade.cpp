#include "tools/admin/Upgrade.h"

#include "foundation/db/SqliteFileCheck.h"
#include "foundation/errors/OrvaneError.h"
#include "tools/admin/ScriptFiles.h"
#include "tools/admin/SqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane::admin {

namespace {

std::function<void(const char *)> &stepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

void step(const char *name)
{
    if (stepHook())
        stepHook()(name);
}

QStringList column(SqliteFile &db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        db.fail(sql);
    QStringList values;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        db.fail(sql);
    return values;
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw OrvaneError(kErrInternal,
                      path + QStringLiteral(": ") + why + QStringLiteral("; nothing was changed"));
}

QStringList tables(SqliteFile &db, const char *schema)
{
    return column(db,
                  QStringLiteral("SELECT name FROM %1.sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                 "'sqlite_%' AND name <> 'orvane_date_columns' ORDER BY name")
                      .arg(QLatin1String(schema)));
}

QStringList columns(SqliteFile &db, const QString &table, const char *schema)
{
    return column(db, QStringLiteral("SELECT name FROM pragma_table_info(%1, '%2')")
                          .arg(literal(table), QLatin1String(schema)));
}

void syncFolder(const QString &path)
{
    const int fd =
        ::open(native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A run of an earlier build killed between its two renames left no database, only the
// kept copy: that copy is the database.
QString putBackInterrupted(const QString &path, const QString &kept)
{
    if (QFileInfo::exists(path) || !QFileInfo::exists(kept))
        return QString();
    if (std::rename(native(kept).constData(), native(path).constData()) != 0)
        throw OrvaneError(kErrInternal,
                          QStringLiteral("%1 is missing and %2 cannot be put back in its place: %3")
                              .arg(path, kept, QString::fromLocal8Bit(std::strerror(errno))));
    syncFolder(path);
    return path + QStringLiteral(": was missing after an interrupted upgrade; the earlier file ") + kept +
           QStringLiteral(" is back in its place\n");
}

// One database through an upgrade. Constructed for every file before any is changed, so
// that a file in use refuses the whole run with nothing changed; the earlier file stays
// locked from then until the new one is in its place.
class FileUpgrade {
public:
    FileUpgrade(const QString &path, const QString &script)
        : m_path(path), m_script(script), m_kept(path + QStringLiteral(".before-upgrade")),
          m_fresh(path + QStringLiteral(".upgrade"))
    {
        m_putBack = putBackInterrupted(m_path, m_kept);
        if (!QFileInfo::exists(m_path)) {
            m_done = m_path + QStringLiteral(": not there, nothing to do");
            return;
        }
        // Read only until it is known to be ours: a foreign file must not even change mode.
        const SqliteFileCheck check = checkSqliteFile(m_path);
        switch (check.kind) {
        case SqliteFileCheck::Ours:
            m_done = m_putBack + m_path + QStringLiteral(": already current");
            return;
        case SqliteFileCheck::Earlier:
            break;
        case SqliteFileCheck::Foreign:
            refuse(m_path, QStringLiteral("not one of our databases (no table of ours in it)"));
        case SqliteFileCheck::NotADatabase:
            refuse(m_path, QStringLiteral("not a SQLite database"));
        case SqliteFileCheck::Unreadable:
            refuse(m_path, QStringLiteral("cannot be read: ") + check.error);
        }
        if (::stat(native(m_path).constData(), &m_before) != 0)
            refuse(m_path, QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno)));

        m_old = std::make_unique<SqliteFile>(m_path, false);
        // Every program with the file open holds a shared lock on it while it lives (in WAL
        // mode even when idle), so the exclusive lock is refused while any is left.
        sqlite3_busy_timeout(m_old->handle(), 2000);
        m_old->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        try {
            m_old->exec(QStringLiteral("BEGIN EXCLUSIVE; COMMIT"));
        } catch (const OrvaneError &) {
            const int code = sqlite3_errcode(m_old->handle());
            if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
                throw;
            refuse(m_path,
                   QStringLiteral("in use by another program (OrvaneManager, Faultline, orvane-admin or "
                                  "any other, on this or another workstation); close them all and run "
                                  "the upgrade again"));
        }
        if (column(*m_old, QStringLiteral("PRAGMA user_version")).value(0).toInt() >= kSqliteSchemaVersion) {
            m_old.reset();
            m_done = m_putBack + m_path + QStringLiteral(": already current");
            return;
        }
        // Everything committed goes into the main file, and the log is left empty.
        m_old->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Refused here, before any file of the run is changed.
        m_unknown = unknownParts(*m_old);
        if (!m_unknown.isEmpty())
            refuse(m_path, QStringLiteral("holds what this build does not know and would not keep: ") +
                               m_unknown.join(QStringLiteral(", ")) +
                               QStringLiteral(". Move that data elsewhere (or drop it) before the upgrade"));
    }

    QString run()
    {
        if (!m_old)
            return m_done;
        // The earlier file's owner and group keep the database; nobody else gets a copy.
        const mode_t mode = (m_before.st_mode & 0770) | 0600;
        // Left by an interrupted run; no other upgrade can be building it while we hold the lock.
        SqliteFile::remove(m_fresh);
        try {
            build(mode);
            step("built");

            // Closing the earlier file must not delete its log by name: by then the name
            // belongs to the new file.
            int persist = 1;
            sqlite3_file_control(m_old->handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
            // The earlier file gets its second name first, then one rename swaps the new file
            // in: at no moment is there no database under the name.
            SqliteFile::remove(m_kept);
            if (::link(native(m_path).constData(), native(m_kept).constData()) != 0)
                refuse(m_path, QStringLiteral("cannot keep the earlier file as %1: %2")
                                   .arg(m_kept, QString::fromLocal8Bit(std::strerror(errno))));
            // The kept copy holds the same secrets as the database; set before the swap so
            // that no crash can leave it readable by everyone.
            ::chmod(native(m_kept).constData(), mode);
            step("linked");
            if (std::rename(native(m_fresh).constData(), native(m_path).constData()) != 0) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                ::unlink(native(m_kept).constData());
                ::chmod(native(m_path).constData(), m_before.st_mode & 07777);
                refuse(m_path, QStringLiteral("cannot put %1 in its place: %2").arg(m_fresh, why));
            }
        } catch (...) {
            SqliteFile::remove(m_fresh);
            throw;
        }
        syncFolder(m_path);
        step("replaced");
        m_old.reset();
        return m_putBack + m_path + QStringLiteral(": upgraded (the earlier file is kept as ") + m_kept +
               QLatin1Char(')');
    }

private:
    // Tables and columns of the earlier file that the new schema has no place for: copying
    // only what it knows would drop a site's own data without a word.
    QStringList unknownParts(SqliteFile &old)
    {
        SqliteFile probe(QStringLiteral(":memory:"), true);
        probe.exec(m_script);
        QStringList unknown;
        const QStringList known = tables(probe, "main");
        for (const QString &table : tables(old, "main")) {
            if (!known.contains(table, Qt::CaseInsensitive)) {
                unknown << QStringLiteral("table ") + table;
                continue;
            }
            const QStringList knownColumns = columns(probe, table, "main");
            for (const QString &c : columns(old, table, "main")) {
                if (!knownColumns.contains(c, Qt::CaseInsensitive))
                    unknown << QStringLiteral("column ") + table + QLatin1Char('.') + c;
            }
        }
        return unknown;
    }

    void build(mode_t mode)
    {
        {
            SqliteFile db(m_fresh, true);
            db.exec(m_script);
        }
        if (::chmod(native(m_fresh).constData(), mode) != 0 ||
            (::chown(native(m_fresh).constData(), m_before.st_uid, m_before.st_gid) != 0 && errno != EPERM))
            refuse(m_path, QStringLiteral("cannot set the mode of ") + m_fresh);
        // Copied through the connection that holds the lock: a second one would wait on it.
        SqliteFile &old = *m_old;
        old.exec(QStringLiteral("ATTACH DATABASE ?1 AS new"), {m_fresh});
        const QStringList oldTables = tables(old, "main");
        old.exec(QStringLiteral("BEGIN"));
        for (const QString &table : tables(old, "new")) {
            if (!oldTables.contains(table, Qt::CaseInsensitive))
                continue;
            const QStringList oldColumns = columns(old, table, "main");
            QStringList shared;
            for (const QString &c : columns(old, table, "new")) {
                if (oldColumns.contains(c, Qt::CaseInsensitive))
                    shared << quoted(c);
            }
            old.exec(QStringLiteral("INSERT INTO new.%1 (%2) SELECT %2 FROM main.%1")
                         .arg(quoted(table), shared.join(QStringLiteral(", "))));
            const QString count = QStringLiteral("SELECT count(*) FROM %1.") + quoted(table);
            if (column(old, count.arg(QLatin1String("main"))) != column(old, count.arg(QLatin1String("new"))))
                refuse(m_path, QStringLiteral("the rows of %1 did not all copy").arg(table));
        }
        old.exec(QStringLiteral("DELETE FROM new.sqlite_sequence; "
                                "INSERT INTO new.sqlite_sequence SELECT * FROM main.sqlite_sequence"));
        old.exec(QStringLiteral("COMMIT"));
        const QStringList integrity = column(old, QStringLiteral("PRAGMA new.integrity_check"));
        if (integrity != QStringList{QStringLiteral("ok")})
            refuse(m_path,
                   QStringLiteral("the rebuilt file failed its check: ") + integrity.join(QLatin1Char(' ')));
        old.exec(QStringLiteral("DETACH DATABASE new"));
    }

    QString m_path;
    QString m_script;
    QString m_kept;
    QString m_fresh;
    QString m_putBack;
    QString m_done;
    QStringList m_unknown;
    struct stat m_before {};
    std::unique_ptr<SqliteFile> m_old;
};

} // namespace

void setUpgradeStepHook(std::function<void(const char *step)> hook)
{
    stepHook() = std::move(hook);
}

QStringList upgradeDatabases(const QString &folder)
{
    std::vector<std::unique_ptr<FileUpgrade>> files;
    files.push_back(std::make_unique<FileUpgrade>(folder + QStringLiteral("/Nextrel.db"),
                                                  readScript(QStringLiteral("sqlite/nextrel.sql"))));
    files.push_back(std::make_unique<FileUpgrade>(folder + QStringLiteral("/Licserver.db"),
                                                  readScript(QStringLiteral("sqlite/licserver.sql"))));
    QStringList done;
    try {
        for (const auto &file : files)
            done << file->run();
    } catch (const OrvaneError &e) {
        // What was already done is part of the answer.
        if (done.isEmpty())
            throw;
        throw OrvaneError(e.number(), done.join(QLatin1Char('\n')) + QLatin1Char('\n') + e.description());
    }
    return done;
}

} // namespace orvane::admin
