/*
 * Backs up and restores the prefixed Nextrel and Licserver PostgreSQL databases, using pg_dump and
 * pg_restore child processes plus SQL sent through execPg and valuePg. make writes one
 * custom-format dump per catalog into the folder Backup::makeWith supplies. It checks each dump by
 * restoring it into a scratch database and recording per-table row counts in the manifest. restore
 * verifies the manifest and refuses if anyone is connected. It then stages each dump as
 * <name>_restore, compares the row counts, and swaps the databases in by renaming, keeping the
 * replaced ones. Every failure is raised as an OrvaneError.
 */
#include "tools/admin/ServerBackup.h"

#include "foundation/errors/OrvaneError.h"
#include "tools/admin/Backup.h"
#include "tools/admin/BackupManifest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane::admin {

namespace {

// Both make and restore process the catalogs in this order, and the rollback in restore walks them
// in reverse.
const QStringList kCatalogs{QStringLiteral("Nextrel"), QStringLiteral("Licserver")};

[[noreturn]] void fail(const QString &text)
{
    throw OrvaneError(kErrInternal, text);
}

// Doubles embedded quotes, so a"b becomes "a""b".
QString ident(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Doubles embedded apostrophes, so O'Neil becomes 'O''Neil'.
QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

ServerBackup::ServerBackup(PgServer server, QString prefix)
    : m_server(std::move(server)), m_prefix(std::move(prefix))
{
}

// Connection options are put before the tool's own arguments. --no-password makes a missing
// password fail instead of waiting at a prompt.
void ServerBackup::run(const QString &program, const QStringList &arguments) const
{
    // "host,port" as in our connection strings; a Unix socket folder works as the host.
    const qsizetype comma = m_server.server.lastIndexOf(QLatin1Char(','));
    // The last comma splits host and port: "db.local,5433" gives -h db.local -p 5433, while a
    // value with no comma is used whole as the host.
    QStringList where{QStringLiteral("-h"), comma < 0 ? m_server.server : m_server.server.left(comma)};
    if (comma >= 0)
        where << QStringLiteral("-p") << m_server.server.mid(comma + 1).trimmed();
    where << QStringLiteral("-U") << m_server.user << QStringLiteral("--no-password");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password through the environment of the child alone, never its command line.
    if (!m_server.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), m_server.password);
    process.setProcessEnvironment(env);
    process.start(program, where + arguments);
    if (!process.waitForStarted())
        fail(QStringLiteral("cannot start %1 (package postgresql-client)").arg(program));
    // Waits with no time limit, because dumps of large databases can take long.
    process.waitForFinished(-1);
    // A crash or a nonzero exit becomes an error carrying the tool's trimmed stderr.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1 failed: %2")
                 .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

void ServerBackup::dump(const QString &database, const QString &file) const
{
    // The custom format (-Fc) is the one pg_restore reads. Afterwards the file is limited to its
    // owner.
    run(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), file, database});
    ::chmod(QFile::encodeName(file).constData(), 0600);
}

void ServerBackup::restoreInto(const QString &file, const QString &database) const
{
    // CREATE DATABASE fails if the name exists, so callers either drop it first or choose a fresh
    // name. template0 with UTF8 gives an empty database for the restore.
    execPg(m_server, QStringLiteral("postgres"),
           QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(ident(database)));
    // --exit-on-error makes any failing object fail the whole restore. --no-owner gives the
    // restored objects to the connecting user.
    run(QStringLiteral("pg_restore"), {QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                                       QStringLiteral("-d"), database, file});
}

// Per-table row counts of the current schema. query_to_xml runs one count per table and xpath
// extracts it, giving "a=10,b=3" ordered by table name. Because the order is fixed, two lists can
// be compared directly.
QList<std::pair<QString, qint64>> ServerBackup::tableCounts(const QString &database) const
{
    // One value back: every table with its rows, counted in one statement.
    const QString all =
        valuePg(m_server, database,
                QStringLiteral(
                    "SELECT string_agg(table_name || '=' || (xpath('/row/c/text()', query_to_xml("
                    "format('SELECT count(*) AS c FROM %I.%I', table_schema, table_name), false, true, "
                    "'')))[1]::text, ',' ORDER BY table_name) FROM information_schema.tables WHERE "
                    "table_schema = current_schema() AND table_type = 'BASE TABLE'"))
            .toString();
    QList<std::pair<QString, qint64>> counts;
    // section splits at the last '='. A database without tables yields null, an empty string, and
    // so an empty list.
    for (const QString &pair : all.split(QLatin1Char(','), Qt::SkipEmptyParts))
        counts.append(
            {pair.section(QLatin1Char('='), 0, -2), pair.section(QLatin1Char('='), -1).toLongLong()});
    return counts;
}

QString ServerBackup::make(const QString &to, int keep) const
{
    return Backup::makeWith(to, keep, [&](const QString &folder) {
        QList<BackupManifest::Database> copies;
        for (const QString &catalog : kCatalogs) {
            const QString file = folder + QLatin1Char('/') + catalog + QStringLiteral(".dump");
            dump(m_prefix + catalog, file);
            // The check restores the dump where nobody works and counts what came back.
            const QString scratch =
                m_prefix + catalog + QStringLiteral("_check%1").arg(QCoreApplication::applicationPid());
            BackupManifest::Database d;
            try {
                restoreInto(file, scratch);
                d.tables = tableCounts(scratch);
            } catch (...) {
                execPg(m_server, QStringLiteral("postgres"),
                       QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident(scratch)));
                throw;
            }
            execPg(m_server, QStringLiteral("postgres"),
                   QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident(scratch)));
            d.file = QFileInfo(file).fileName();
            d.kind = BackupManifest::kPgDump;
            // Size and hash are taken only after the dump passed the restore check, and the file
            // is synced to disk before it is listed.
            d.bytes = QFileInfo(file).size();
            d.sha256 = BackupManifest::sha256Of(file);
            Backup::syncFile(file);
            copies.append(d);
        }
        return copies;
    });
}

QStringList ServerBackup::restore(const QString &from) const
{
    // The manifest is verified before anything on the server is touched.
    const BackupManifest manifest = BackupManifest::verify(from);
    for (const QString &catalog : kCatalogs) {
        const BackupManifest::Database *d = manifest.find(catalog + QStringLiteral(".dump"));
        // Each catalog must have a pg_dump entry, which later guarantees that the find at the
        // count comparison is non-null.
        if (!d || d->kind != BackupManifest::kPgDump)
            fail(QStringLiteral("the backup %1 holds no dump of %2 (an embedded backup is restored without "
                                "--provider)")
                     .arg(from, catalog));
        // Lists every other session on the target, for example "process 4711 (psql), process
        // 4712". The session running this query is excluded.
        const QString users =
            valuePg(m_server, QStringLiteral("postgres"),
                    QStringLiteral("SELECT string_agg('process ' || pid || coalesce(' (' || "
                                   "nullif(application_name, '') || ')', ''), ', ' ORDER BY pid) FROM "
                                   "pg_stat_activity WHERE datname = %1 AND pid <> pg_backend_pid()")
                        .arg(literal(m_prefix + catalog)))
                .toString();
        // Failing here leaves every database unchanged.
        if (!users.isEmpty())
            fail(
                QStringLiteral("the database %1 is in use by %2: close OrvaneManager and every other program "
                               "using it first; nothing was restored")
                    .arg(m_prefix + catalog, users));
    }

    // Each dump goes into a new database first, and is compared with the manifest there.
    QStringList staged;
    const auto dropStaged = [&] {
        for (const QString &name : staged)
            execPg(m_server, QStringLiteral("postgres"),
                   QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident(name)));
    };
    try {
        for (const QString &catalog : kCatalogs) {
            const QString name = m_prefix + catalog + QStringLiteral("_restore");
            // A _restore database left from an aborted run is dropped first, because CREATE
            // DATABASE would fail on it.
            execPg(m_server, QStringLiteral("postgres"),
                   QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident(name)));
            // The name is recorded before the restore, so a half-restored database is dropped too.
            staged << name;
            restoreInto(from + QLatin1Char('/') + catalog + QStringLiteral(".dump"), name);
            // Both lists come from tableCounts, so any difference in tables or rows fails.
            if (tableCounts(name) != manifest.find(catalog + QStringLiteral(".dump"))->tables)
                fail(QStringLiteral("the dump of %1 restored other rows than the manifest lists")
                         .arg(catalog));
        }
    } catch (...) {
        dropStaged();
        throw;
    }

    // Short: the server cuts names at 63 bytes.
    const QString stamp = Backup::timeStamp().remove(QLatin1Char('-'));
    QStringList lines;
    QList<std::pair<QString, QString>> done; // target, kept
    try {
        for (const QString &catalog : kCatalogs) {
            const QString target = m_prefix + catalog;
            const bool exists =
                !valuePg(m_server, QStringLiteral("postgres"),
                         QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ") + literal(target))
                     .isNull();
            QString kept;
            if (exists) {
                // A renaming fails while anyone is connected: nobody loses work to it.
                kept = target + QStringLiteral("_prev") + stamp;
                execPg(m_server, QStringLiteral("postgres"),
                       QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(ident(target), ident(kept)));
            }
            // The entry is recorded before the second rename, so the rollback also covers a target
            // whose old database has already been moved aside.
            done.append({target, kept});
            execPg(m_server, QStringLiteral("postgres"),
                   QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                       .arg(ident(target + QStringLiteral("_restore")), ident(target)));
            lines << (kept.isEmpty() ? QStringLiteral("%1: restored").arg(target)
                                     : QStringLiteral("%1: restored (the database it replaced is kept as %2)")
                                           .arg(target, kept));
        }
    } catch (...) {
        // Undoes renames in reverse order. If <target>_restore no longer exists, the staged copy
        // already took the target name and is moved back. Then the kept database gets its name
        // again. Errors are swallowed so that the remaining steps still run.
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            try {
                const QVariant restored =
                    valuePg(m_server, QStringLiteral("postgres"),
                            QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ") +
                                literal(it->first + QStringLiteral("_restore")));
                if (restored.isNull())
                    execPg(m_server, QStringLiteral("postgres"),
                           QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                               .arg(ident(it->first), ident(it->first + QStringLiteral("_restore"))));
                if (!it->second.isEmpty())
                    execPg(m_server, QStringLiteral("postgres"),
                           QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                               .arg(ident(it->second), ident(it->first)));
            } catch (...) {
            }
        }
        // Drops every staged copy, including the ones just moved back; after a full success none
        // of them remain under those names.
        dropStaged();
        throw;
    }
    return lines;
}

} // namespace orvane::admin
