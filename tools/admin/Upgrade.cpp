#include "tools/admin/Upgrade.h"

#include "foundation/errors/OrvaneError.h"
#include "tools/admin/ScriptFiles.h"
#include "tools/admin/SqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cstdio>

namespace orvane::admin {

namespace {

constexpr int kSchemaVersion = 2;

QStringList column(SqliteFile &db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        db.fail(sql);
    QStringList values;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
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

QString upgradeFile(const QString &path, const QString &script)
{
    if (!QFileInfo::exists(path))
        return path + QStringLiteral(": not there, nothing to do");
    {
        SqliteFile old(path, false);
        if (column(old, QStringLiteral("PRAGMA user_version")).value(0).toInt() >= kSchemaVersion)
            return path + QStringLiteral(": already current");
        // Everything committed goes into the main file before it is copied.
        old.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const QString fresh = path + QStringLiteral(".upgrade");
    SqliteFile::remove(fresh);
    try {
        SqliteFile db(fresh, true);
        db.exec(script);
        db.exec(QStringLiteral("ATTACH DATABASE ?1 AS old"), {path});
        db.exec(QStringLiteral("BEGIN"));
        const QStringList tables =
            column(db, QStringLiteral("SELECT name FROM main.sqlite_schema WHERE type = "
                                      "'table' AND name NOT LIKE 'sqlite_%' AND name <> "
                                      "'orvane_date_columns'"));
        for (const QString &table : tables) {
            const QStringList oldColumns = column(
                db, QStringLiteral("SELECT name FROM pragma_table_info(%1, 'old')").arg(literal(table)));
            QStringList shared;
            for (const QString &c : column(
                     db,
                     QStringLiteral("SELECT name FROM pragma_table_info(%1, 'main')").arg(literal(table)))) {
                if (oldColumns.contains(c, Qt::CaseInsensitive))
                    shared << quoted(c);
            }
            if (shared.isEmpty())
                continue;
            db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM old.%1")
                        .arg(quoted(table), shared.join(QStringLiteral(", "))));
        }
        db.exec(QStringLiteral("DELETE FROM main.sqlite_sequence; "
                               "INSERT INTO main.sqlite_sequence SELECT * FROM old.sqlite_sequence"));
        db.exec(QStringLiteral("COMMIT"));
        db.exec(QStringLiteral("DETACH DATABASE old"));
        const QStringList check = column(db, QStringLiteral("PRAGMA integrity_check"));
        if (check != QStringList{QStringLiteral("ok")})
            throw OrvaneError(kErrInternal, fresh + QStringLiteral(": ") + check.join(QLatin1Char(' ')));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (...) {
        SqliteFile::remove(fresh);
        throw;
    }
    const QString kept = path + QStringLiteral(".before-upgrade");
    SqliteFile::remove(kept);
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0 ||
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
        throw OrvaneError(kErrInternal, QStringLiteral("cannot put %1 in place of %2").arg(fresh, path));
    SqliteFile::remove(fresh);
    return path + QStringLiteral(": upgraded (the earlier file is kept as ") + kept + QLatin1Char(')');
}

} // namespace

QStringList upgradeDatabases(const QString &folder)
{
    return {
        upgradeFile(folder + QStringLiteral("/Nextrel.db"), readScript(QStringLiteral("sqlite/nextrel.sql"))),
        upgradeFile(folder + QStringLiteral("/Licserver.db"),
                    readScript(QStringLiteral("sqlite/licserver.sql")))};
}

} // namespace orvane::admin
