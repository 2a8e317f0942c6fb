/*
 * Upgrades the two server databases of an earlier build in two passes. Each DatabaseUpgrade
 * constructor checks that the database is ours, reads its version, refuses while other client
 * sessions are connected, and rehearses the whole upgrade body inside BEGIN and ROLLBACK. Only
 * after both databases pass does upgradeServerDatabases call upgrade() on each, which sends the
 * same body to be committed. Any failure in the body, including a RAISE from the row copy,
 * surfaces as an OrvaneError that names the database.
 */
#include "tools/admin/ServerUpgrade.h"

#include "foundation/db/SqliteFileCheck.h"
#include "foundation/errors/OrvaneError.h"
#include "tools/admin/ScriptFiles.h"

#include <vector>

namespace orvane::admin {

namespace {

// The name appears here only for upgrade()'s message, while both SQL texts below write the schema
// name out, so a change must be made in all three places.
const QString kKept = QStringLiteral("orvane_before_upgrade");

// Moves the earlier schema aside; the script that follows makes the current one beside it.
const char *const kMoveAside = R"(
DROP SCHEMA IF EXISTS orvane_before_upgrade CASCADE;
CREATE SCHEMA orvane_before_upgrade;
DO $$
DECLARE r record;
BEGIN
    FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v') LOOP
        EXECUTE format('ALTER %s %I SET SCHEMA orvane_before_upgrade',
                       CASE r.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, r.relname);
    END LOOP;
END $$;
)";

// Every row of the earlier tables into the current ones, the columns both have; what the
// current schema has no place for refuses the whole transaction instead of being dropped.
const char *const kCopyRows = R"(
DO $$
DECLARE
    t record;
    cols text;
    unknown text := '';
    before bigint;
    after bigint;
    missing text;
    key text;
BEGIN
    FOR t IN SELECT table_name FROM information_schema.tables
             WHERE table_schema = 'orvane_before_upgrade' AND table_type = 'BASE TABLE' ORDER BY table_name LOOP
        IF NOT EXISTS (SELECT 1 FROM information_schema.tables
                       WHERE table_schema = current_schema() AND table_name = t.table_name) THEN
            unknown := unknown || ', table ' || t.table_name;
            CONTINUE;
        END IF;
        SELECT string_agg(quote_ident(o.column_name), ', ' ORDER BY o.ordinal_position),
               string_agg(CASE WHEN n.column_name IS NULL THEN ', column ' || t.table_name || '.' || o.column_name END, '')
          INTO cols, missing
          FROM information_schema.columns o
          LEFT JOIN information_schema.columns n
            ON n.table_schema = current_schema() AND n.table_name = o.table_name AND n.column_name = o.column_name
         WHERE o.table_schema = 'orvane_before_upgrade' AND o.table_name = t.table_name;
        IF missing IS NOT NULL THEN
            unknown := unknown || missing;
            CONTINUE;
        END IF;
        EXECUTE format('INSERT INTO %I (%s) OVERRIDING SYSTEM VALUE SELECT %s FROM orvane_before_upgrade.%I',
                       t.table_name, cols, cols, t.table_name);
        EXECUTE format('SELECT count(*) FROM orvane_before_upgrade.%I', t.table_name) INTO before;
        EXECUTE format('SELECT count(*) FROM %I', t.table_name) INTO after;
        IF before <> after THEN
            RAISE EXCEPTION 'the rows of % did not all copy (% of %)', t.table_name, after, before;
        END IF;
        -- The next key numbers on from the largest copied, as it did before.
        FOR key IN SELECT column_name FROM information_schema.columns
                   WHERE table_schema = current_schema() AND table_name = t.table_name AND is_identity = 'YES' LOOP
            EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), GREATEST(COALESCE(MAX(%I), 0), 1), MAX(%I) IS NOT NULL) FROM %I',
                           t.table_name, key, key, key, t.table_name);
        END LOOP;
    END LOOP;
    IF unknown <> '' THEN
        RAISE EXCEPTION 'holds what this build does not know and would not keep: %. Move that data elsewhere (or drop it) before the upgrade',
                        substr(unknown, 3);
    END IF;
END $$;
)";

// Reads the first run of digits in the body of orvane_schema_version in the current schema, so a
// body of "SELECT 12" gives 12. When that function is missing, or its body has no digit, the inner
// select is NULL and COALESCE yields '0'.
int versionOf(const PgServer &server, const QString &database)
{
    return valuePg(server, database,
                   QStringLiteral("SELECT COALESCE((SELECT substring(p.prosrc FROM '[0-9]+') FROM pg_proc p "
                                  "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE p.proname = "
                                  "'orvane_schema_version' AND n.nspname = current_schema()), '0')"))
        .toInt();
}

// One database through the upgrade: checked, and tried in a transaction that is rolled
// back, for every database before any is changed; then run.
class DatabaseUpgrade {
public:
    // The helper functions come first: the views are made on the current ones, and a database
    // upgraded keeps none of the earlier build's.
    DatabaseUpgrade(const PgServer &server, const QString &database, const QString &helpers,
                    const QString &script)
        : m_server(server), m_database(database),
          m_body(QString::fromUtf8(kMoveAside) + helpers + QLatin1Char('\n') + script + QLatin1Char('\n') +
                 QString::fromUtf8(kCopyRows))
    {
        // Either table counts, and the names are compared in lower case. A database with neither
        // is refused before any other check runs on it.
        if (valuePg(server, database,
                    QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                   "current_schema() AND lower(table_name) IN ('tbassist', 'tbrdis_server')"))
                .toInt() == 0)
            refuse(QStringLiteral("not one of our databases (no table of ours in it)"));
        // A current database skips the session check and the rehearsal, and upgrade() then only
        // reports it.
        m_current = versionOf(server, database) >= kSqliteSchemaVersion;
        if (m_current)
            return;
        // The tables move aside under the feet of anyone reading them: nobody may be.
        const int others = valuePg(server, database,
                                   QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                  "current_database() AND pid <> pg_backend_pid() AND "
                                                  "backend_type = 'client backend'"))
                               .toInt();
        // Only client backends of this same database count, and pg_backend_pid() leaves out this
        // tool's own connection.
        if (others > 0)
            refuse(QStringLiteral("in use by %1 other session(s) (OrvaneManager, Faultline, orvane-admin or "
                                  "any other); close them all and run the upgrade again")
                       .arg(others));
        // The whole body runs and is rolled back, so a schema script that fails, or rows that
        // would not copy, refuse this database while no database of the run has been changed yet.
        run(QStringLiteral("BEGIN;\n") + m_body + QStringLiteral("\nROLLBACK;"));
    }

    // Sends the rehearsed body again, this time without the surrounding BEGIN and ROLLBACK.
    QString upgrade() const
    {
        if (m_current)
            return m_database + QStringLiteral(": already current");
        // One string is one transaction on the server: all of it, or none.
        run(m_body);
        return m_database + QStringLiteral(": upgraded (the earlier tables are kept in the schema ") + kKept +
               QLatin1Char(')');
    }

private:
    // Every refusal, whether from a check or from a failed script, ends here, so each message
    // reads like "siteNextrel: in use by 2 other session(s) ...; nothing was changed".
    [[noreturn]] void refuse(const QString &why) const
    {
        throw OrvaneError(kErrInternal,
                          m_database + QStringLiteral(": ") + why + QStringLiteral("; nothing was changed"));
    }

    // Any OrvaneError from execPg is rethrown through refuse, carrying the server's description
    // under the database name.
    void run(const QString &script) const
    {
        try {
            execPg(m_server, m_database, script);
        } catch (const OrvaneError &e) {
            refuse(e.description());
        }
    }

    PgServer m_server;
    QString m_database;
    // The move-aside, the helpers, the schema script and the row copy joined into one text, which
    // both the rehearsal and upgrade() send.
    QString m_body;
    bool m_current = false;
};

} // namespace

// Both databases are checked and rehearsed in the first loop before the second loop upgrades
// either, so a refusal of Licserver leaves Nextrel untouched too.
QStringList upgradeServerDatabases(const PgServer &server, const QString &prefix)
{
    std::vector<DatabaseUpgrade> databases;
    const QString helpers = readScript(QStringLiteral("postgresql/tsql.sql"));
    // With the prefix "site", the databases are siteNextrel and siteLicserver, with the scripts
    // postgresql/nextrel.sql and postgresql/licserver.sql.
    for (const QString &name : {QStringLiteral("Nextrel"), QStringLiteral("Licserver")})
        databases.emplace_back(
            server, prefix + name, helpers,
            readScript(QStringLiteral("postgresql/") + name.toLower() + QStringLiteral(".sql")));
    QStringList done;
    try {
        for (const DatabaseUpgrade &database : databases)
            done << database.upgrade();
    } catch (const OrvaneError &e) {
        // A failure on the first database is passed on unchanged. A later failure keeps the
        // error's number, and its message starts with the lines already done, then the Licserver
        // error.
        if (done.isEmpty())
            throw;
        throw OrvaneError(e.number(), done.join(QLatin1Char('\n')) + QLatin1Char('\n') + e.description());
    }
    return done;
}

} // namespace orvane::admin
