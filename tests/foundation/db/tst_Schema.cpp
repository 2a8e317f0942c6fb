// The DDL the build generates for each back end holds what the schema text declares: the
// embedded file and the server are made from it for real, the SQL Server script is parsed.

#include "foundation/db/PgSetup.h"
#include "foundation/db/SqliteFunctions.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tools/schemagen/SchemaSource.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace orvane;
using orvane::test::PgTestDatabase;
using orvane::test::PgTestServer;
using orvane::test::TestDatabase;
using orvane::test::TestEnv;

namespace {

// The two databases every per-database test runs over; each name is the base of both the schema
// text in the source tree and the generated .sql file in the build tree.
const QStringList kDatabases{QStringLiteral("licserver"), QStringLiteral("nextrel")};

// Parses the source tree's db/schema/<database>.schema, with db/views as the folder for view
// texts; an unreadable file stops the whole run through qFatal rather than failing one row.
schema::Schema declared(const QString &database)
{
    QFile file(TestEnv::sourcePath(QStringLiteral("db/schema/%1.schema").arg(database)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return schema::parseSchema(QString::fromUtf8(file.readAll()),
                               TestEnv::sourcePath(QStringLiteral("db/views")));
}

// Reads the DDL the build wrote for one back end ("sqlite" and "sqlserver" here) from the build
// tree's share/orvane/db/<backend>/<database>.sql; an unreadable file is fatal to the run.
QString generated(const QString &backend, const QString &database)
{
    QFile file(TestEnv::binaryPath(QStringLiteral("share/orvane/db/%1/%2.sql").arg(backend, database)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

// What a database holds, in lower case, as the catalogue of each back end reports it.
struct Catalogue {
    // A QMap keeps its keys sorted, so two catalogues compare table names as a sorted set, while
    // each column list keeps its order, so the same columns in another order still differ.
    QMap<QString, QStringList> columns; // table -> columns in order
    QSet<QString> indexes;
    QSet<QString> views;
};

// Lower-cases every declared name so it can meet the catalogues on equal terms, e.g. table
// tbAssist becomes the key tbassist; two tables whose names differ only in case collapse into one
// entry, the later one winning.
Catalogue expected(const schema::Schema &s)
{
    Catalogue c;
    for (const schema::Table &t : s.tables) {
        QStringList names;
        for (const schema::Column &col : t.columns)
            names << col.name.toLower();
        c.columns.insert(t.name.toLower(), names);
    }
    for (const schema::Index &i : s.indexes)
        c.indexes.insert(i.name.toLower());
    for (const schema::View &v : s.views)
        c.views.insert(v.name.toLower());
    return c;
}

// Opens the file read-only, runs one query and returns the chosen column of every row in lower
// case; a query that fails to prepare gives a single "error: <message>" entry instead of throwing,
// which the view check relies on.
QStringList sqliteColumn(const QString &file, const QString &sql, int column = 0)
{
    sqlite3 *db = nullptr;
    QStringList out;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Registered before preparing, so a view that calls these functions prepares instead of
    // failing as an unknown function.
    registerTsqlFunctions(db);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)))
                       .toLower();
    } else {
        out << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Finalizing a null statement after a failed prepare is a no-op in SQLite, so one cleanup path
    // serves both outcomes.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Lists tables, indexes and views from sqlite_schema, leaving out SQLite's own sqlite_ objects and
// the two orvane_ helper tables, so only what the schema text declares is compared.
Catalogue sqliteCatalogue(const QString &file)
{
    Catalogue c;
    const auto names = [&](const char *type) {
        return sqliteColumn(
            file, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = '%1' AND name NOT "
                                 "LIKE 'sqlite_%' AND name NOT IN ('orvane_date_columns', 'orvane_clock')")
                      .arg(QLatin1String(type)));
    };
    for (const QString &t : names("table"))
        c.columns.insert(
            t, sqliteColumn(file, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(t)));
    const QStringList indexes = names("index");
    // Indexes and views are kept as sets because only their names, not their order, are compared.
    c.indexes = QSet<QString>(indexes.begin(), indexes.end());
    const QStringList views = names("view");
    c.views = QSet<QString>(views.begin(), views.end());
    return c;
}

// Has the server join the first column of every row into one comma-separated text, so a single
// value() call brings back the whole list; e.g. rows tbA and tbB give "tbA,tbB" and then {"tba",
// "tbb"}. No rows give an empty list rather than one empty name.
QStringList pgColumn(const PgTestDatabase &db, const QString &sql)
{
    const QString list =
        db.value(QStringLiteral("SELECT string_agg(x, ',') FROM (%1) q(x)").arg(sql)).toString();
    return list.isEmpty() ? QStringList() : list.toLower().split(QLatin1Char(','));
}

// Reads only the public schema; table_type 'BASE TABLE' keeps views out of the table list, and
// columns are ordered by ordinal_position to match declaration order.
Catalogue pgCatalogue(const PgTestDatabase &db)
{
    Catalogue c;
    for (const QString &t :
         pgColumn(db, QStringLiteral("SELECT table_name::text FROM information_schema.tables "
                                     "WHERE table_schema = 'public' AND table_type = "
                                     "'BASE TABLE'"))) {
        c.columns.insert(
            t, pgColumn(db, QStringLiteral("SELECT column_name::text FROM information_schema.columns "
                                           "WHERE table_schema = 'public' AND table_name = '%1' "
                                           "ORDER BY ordinal_position")
                                .arg(t)));
    }
    // Primary keys are the tables' own; the declared indexes are the rest.
    const QStringList indexes =
        pgColumn(db, QStringLiteral("SELECT indexname::text FROM pg_indexes WHERE "
                                    "schemaname = 'public' AND indexname NOT LIKE '%_pkey'"));
    // As sets, so the comparison ignores the order pg_indexes returns.
    c.indexes = QSet<QString>(indexes.begin(), indexes.end());
    const QStringList views =
        pgColumn(db, QStringLiteral("SELECT table_name::text FROM information_schema.views "
                                    "WHERE table_schema = 'public'"));
    c.views = QSet<QString>(views.begin(), views.end());
    return c;
}

// The parts of a list between commas outside parentheses.
QStringList topLevel(const QString &list)
{
    // Starts with one empty part so a list with no commas still gives one element. E.g. "a INT, b
    // DECIMAL(9, 2)" gives "a INT" and " b DECIMAL(9, 2)", because the comma inside the
    // parentheses is at depth 1. A trailing comma leaves an empty last part.
    QStringList parts{QString()};
    int depth = 0;
    for (QChar c : list) {
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (c == QLatin1Char(',') && depth == 0)
            parts << QString();
        else
            parts.last() += c;
    }
    return parts;
}

// A reading of the T-SQL script on its own terms: batches split at GO, each statement's
// object, and the column list of each table with its type.
struct TsqlScript {
    // Filled from the recognised CREATE statements in the order they appear in the script.
    Catalogue catalogue;
    // Keyed "table.column" in lower case, with the type text exactly as the script writes it, e.g.
    // "tbassist.descrit" -> "NVARCHAR(50)".
    QMap<QString, QString> types; // table.column -> type as written
    // One entry per column or statement that does not fit the expected forms; the server test
    // requires this to be empty.
    QStringList errors;
};

// Strips line comments, splits the script into batches at GO lines and each batch at ';', then
// sorts every statement into table, index or view by pattern, recording anything else as an error.
TsqlScript parseTsql(const QString &script)
{
    TsqlScript out;
    // Removed before any splitting, so a ';' inside a comment cannot cut a statement in two.
    static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
    // Multiline so ^ and $ match at each line: only a line holding GO and blanks alone ends a
    // batch.
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"), QRegularExpression::MultilineOption);
    // DotMatchesEverything lets the body span lines; the greedy .* runs to the last ')', so the
    // parentheses of types like DECIMAL(9, 2) stay inside capture 2.
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+) \\((.*)\\)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // A column must be a name, one of the listed types, then optionally IDENTITY(1,1) PRIMARY KEY
    // and optionally NOT NULL, in that order. E.g. "name NVARCHAR(50) NOT NULL" captures
    // "NVARCHAR(50)", while "r DECIMAL(9,2)" fails because a blank must follow the comma.
    static const QRegularExpression column(QStringLiteral(
        "^(\\w+)\\s+(INT|BIGINT|SMALLINT|FLOAT|DATETIME|NVARCHAR\\((?:\\d+|MAX)\\)|DECIMAL\\(\\d+, "
        "\\d+\\))(\\s+IDENTITY\\(1,1\\) PRIMARY KEY)?(\\s+NOT NULL)?$"));
    // Keys and the optional INCLUDE list may hold only names, commas and blanks, so an index keyed
    // on an expression is reported as not a statement of the schema.
    static const QRegularExpression index(
        QStringLiteral("^CREATE INDEX (\\w+) ON (\\w+) \\(([\\w, ]+)\\)(?: INCLUDE \\(([\\w, ]+)\\))?$"));
    // Only the head of a view is checked; its body is not read.
    static const QRegularExpression view(QStringLiteral("^CREATE VIEW (\\w+) AS\\s"));
    QString text = script;
    text.remove(comment);
    for (const QString &batch : text.split(go)) {
        QStringList statements;
        for (const QString &s : batch.split(QLatin1Char(';'))) {
            // Pieces that are only blanks, such as the one after a batch's final ';', are dropped,
            // so they neither count as statements nor break the one-statement rule for views.
            if (!s.trimmed().isEmpty())
                statements << s.trimmed();
        }
        for (const QString &s : statements) {
            if (const QRegularExpressionMatch m = table.match(s); m.hasMatch()) {
                QStringList names;
                for (const QString &c : topLevel(m.captured(2))) {
                    const QRegularExpressionMatch cm = column.match(c.trimmed());
                    // The column is reported and skipped; the table is still recorded with its
                    // remaining columns.
                    if (!cm.hasMatch()) {
                        out.errors << QStringLiteral("column not T-SQL: ") + c.trimmed();
                        continue;
                    }
                    names << cm.captured(1).toLower();
                    out.types.insert(m.captured(1).toLower() + QLatin1Char('.') + names.last(),
                                     cm.captured(2));
                }
                out.catalogue.columns.insert(m.captured(1).toLower(), names);
            } else if (const QRegularExpressionMatch m = index.match(s); m.hasMatch()) {
                // Tables are recorded as the loop reaches them, so an index whose table is created
                // later in the script is reported here.
                if (!out.catalogue.columns.contains(m.captured(2).toLower()))
                    out.errors << QStringLiteral("index before its table: ") + s;
                // Recorded even when its table came too late, so the catalogue comparison does not
                // add a second report for the same index.
                out.catalogue.indexes.insert(m.captured(1).toLower());
            } else if (const QRegularExpressionMatch m = view.match(s); m.hasMatch()) {
                // The server takes CREATE VIEW only as the first statement of its batch.
                if (statements.size() != 1)
                    out.errors << QStringLiteral("view %1 shares its batch").arg(m.captured(1));
                // Recorded even when it shares its batch, so the mistake shows once, in the
                // errors.
                out.catalogue.views.insert(m.captured(1).toLower());
            } else {
                // Only the first 80 characters are kept, so one long statement cannot flood the
                // message.
                out.errors << QStringLiteral("not a statement of the schema: ") + s.left(80);
            }
        }
    }
    return out;
}

// A failing QCOMPARE returns from this helper only; the calling test goes on after it.
void compareCatalogues(const Catalogue &actual, const Catalogue &wanted)
{
    // Table names are compared first, so a missing or extra table is named plainly before any
    // column list is looked at.
    QCOMPARE(QStringList(actual.columns.keys()), QStringList(wanted.columns.keys()));
    for (auto it = wanted.columns.cbegin(); it != wanted.columns.cend(); ++it)
        QCOMPARE(actual.columns.value(it.key()), it.value());
    // QSet has no fixed order, so both sides are copied into sorted lists before comparing; a
    // mismatch then prints as two readable lists.
    QStringList gotIndexes(actual.indexes.begin(), actual.indexes.end());
    QStringList wantIndexes(wanted.indexes.begin(), wanted.indexes.end());
    gotIndexes.sort();
    wantIndexes.sort();
    QCOMPARE(gotIndexes, wantIndexes);
    QStringList gotViews(actual.views.begin(), actual.views.end());
    QStringList wantViews(wanted.views.begin(), wanted.views.end());
    gotViews.sort();
    wantViews.sort();
    QCOMPARE(gotViews, wantViews);
}

} // namespace

// The three per-database tests take their rows from databases_data; every SQLite file the tests
// make lives in m_dir.
class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void databases_data();
    void sqliteHoldsTheDeclaredSchema_data() { databases_data(); }
    void sqliteHoldsTheDeclaredSchema();
    void postgresHoldsTheDeclaredSchema_data() { databases_data(); }
    void postgresHoldsTheDeclaredSchema();
    void sqlServerScriptHoldsTheDeclaredSchema_data() { databases_data(); }
    void sqlServerScriptHoldsTheDeclaredSchema();
    void wholeNumbersEnforcedOnTheFile_data();
    void wholeNumbersEnforcedOnTheFile();
    void rulesAreOneExpression();
    void schemaTextMistakesAreRefused_data();
    void schemaTextMistakesAreRefused();

private:
    // One temporary folder for the object's lifetime, removed when the object is destroyed; files
    // in it persist across test functions and rows.
    QTemporaryDir m_dir;
};

// One row per entry of kDatabases, named after the database.
void TestSchema::databases_data()
{
    QTest::addColumn<QString>("database");
    for (const QString &d : kDatabases)
        QTest::newRow(qPrintable(d)) << d;
}

// Builds a SQLite file from the generated script and compares what SQLite reports with what the
// schema text declares.
void TestSchema::sqliteHoldsTheDeclaredSchema()
{
    QFETCH(QString, database);
    // A file per database, so the two rows do not write into the same file.
    const QString file = m_dir.filePath(database + QStringLiteral(".db"));
    TestDatabase::exec(file, generated(QStringLiteral("sqlite"), database));
    compareCatalogues(sqliteCatalogue(file), expected(declared(database)));
    // Every view runs: a view that names a missing column is only found when read.
    for (const schema::View &v : declared(database).views)
        QVERIFY2(!sqliteColumn(file, QStringLiteral("SELECT count(*) FROM ") + v.name)
                      .value(0)
                      .startsWith("error"),
                 qPrintable(v.name));
}

// Skips when no PostgreSQL server is available; otherwise builds a database from the shared
// tsql.sql script followed by this database's own script, in that order.
void TestSchema::postgresHoldsTheDeclaredSchema()
{
    QFETCH(QString, database);
    if (!PgTestServer::requireOrSkip())
        return;
    PgTestDatabase db(QStringLiteral("schema"), {PgTestServer::schema(QStringLiteral("tsql.sql")),
                                                 PgTestServer::schema(database + QStringLiteral(".sql"))});
    compareCatalogues(pgCatalogue(db), expected(declared(database)));
    // The new database holds no rows, so each view must count 0; reading it also checks that its
    // query runs.
    for (const schema::View &v : declared(database).views)
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM ") + v.name).toInt(), 0);
}

// The SQL Server script is only parsed: it must hold no unrecognised statement, must declare what
// the schema text declares, and must keep each text column's size.
void TestSchema::sqlServerScriptHoldsTheDeclaredSchema()
{
    QFETCH(QString, database);
    const TsqlScript script = parseTsql(generated(QStringLiteral("sqlserver"), database));
    QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(QLatin1Char('\n'))));
    const schema::Schema s = declared(database);
    compareCatalogues(script.catalogue, expected(s));
    // Sized texts keep their size: the server would cut or refuse what is longer.
    for (const schema::Table &t : s.tables) {
        for (const schema::Column &c : t.columns) {
            // Only text columns with a positive size are checked; e.g. a text declared with size
            // 40 must appear as "NVARCHAR(40)".
            if (c.type.kind == schema::ColumnType::Text && c.type.size > 0)
                QCOMPARE(script.types.value(t.name.toLower() + QLatin1Char('.') + c.name.toLower()),
                         QStringLiteral("NVARCHAR(%1)").arg(c.type.size));
        }
    }
}

// Each row is a statement against tbAssist in the licserver file and whether running it must
// throw.
void TestSchema::wholeNumbersEnforcedOnTheFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a text that is no number") << "INSERT INTO tbAssist (closed) VALUES ('abc')" << true;
    // 99999999999 lies beyond a 32-bit int, and -2147483649 is one below its lowest value.
    QTest::newRow("beyond int") << "INSERT INTO tbAssist (duracao) VALUES (99999999999)" << true;
    QTest::newRow("below int") << "INSERT INTO tbAssist (duracao) VALUES (-2147483649)" << true;
    QTest::newRow("a fraction") << "INSERT INTO tbAssist (duracao) VALUES (1.5)" << true;
    // The first row (5) is valid and the second ('x') is not; the whole statement must be refused,
    // which the before/after check below confirms.
    QTest::newRow("the second row bad") << "INSERT INTO tbAssist (duracao) VALUES (5), ('x')" << true;
    QTest::newRow("an update with one bad value")
        << "UPDATE tbAssist SET duracao = CASE WHEN assist_id = 2 THEN 'y' ELSE 7 END" << true;
    // The exact int limits 2147483647 and -2147483648 must still be accepted.
    QTest::newRow("int's edges") << "INSERT INTO tbAssist (duracao) VALUES (2147483647), (-2147483648)"
                                 << false;
    // Text that reads as a whole number is accepted; the typeof check below requires it to be
    // stored as an integer.
    QTest::newRow("a number written as text") << "INSERT INTO tbAssist (duracao) VALUES ('12')" << false;
    QTest::newRow("null") << "INSERT INTO tbAssist (duracao, closed) VALUES (NULL, NULL)" << false;
}

// Rebuilds the file for every row, seeds two rows, runs the row's statement and checks both the
// outcome and that the table changed only when the statement was accepted.
void TestSchema::wholeNumbersEnforcedOnTheFile()
{
    QFETCH(QString, sql);
    QFETCH(bool, refused);
    const QString file = m_dir.filePath(QStringLiteral("types.db"));
    // Deleting the -wal and -shm files with the database keeps one row's data from reaching the
    // next.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    TestDatabase::exec(
        file, generated(QStringLiteral("sqlite"), QStringLiteral("licserver")) +
                  QStringLiteral("INSERT INTO tbAssist (assist_id, duracao) VALUES (1, 1), (2, 2);"));
    // A snapshot of every row as duracao/closed; with the seed rows it reads "1/null,2/null".
    const QString before =
        sqliteColumn(file, QStringLiteral("SELECT group_concat(coalesce(duracao, 'null') || '/' || "
                                          "coalesce(closed, 'null')) FROM tbAssist"))
            .value(0);
    // Any std::exception from exec counts as a refusal.
    bool threw = false;
    try {
        TestDatabase::exec(file, sql);
    } catch (const std::exception &) {
        threw = true;
    }
    QCOMPARE(threw, refused);
    const QString after =
        sqliteColumn(file, QStringLiteral("SELECT group_concat(coalesce(duracao, 'null') || '/' || "
                                          "coalesce(closed, 'null')) FROM tbAssist"))
            .value(0);
    // A refused statement must leave the snapshot unchanged, even for "the second row bad", whose
    // first row was valid; an accepted one must change it, e.g. the null row adds "null/null".
    if (refused)
        QCOMPARE(after, before);
    else
        QVERIFY(after != before);
    // What is stored is a number, as the server would store it.
    QCOMPARE(sqliteColumn(file, QStringLiteral("SELECT count(*) FROM tbAssist WHERE typeof(duracao) NOT IN "
                                               "('integer', 'null')")),
             QStringList{QStringLiteral("0")});
}

// The deadline is one rule for the view and the index: the closed queue, sorted by the
// view's deadline, is read through the index instead of sorting every request.
void TestSchema::rulesAreOneExpression()
{
    // A fresh file of its own, so the plan is read against the schema alone.
    const QString file = m_dir.filePath(QStringLiteral("plan.db"));
    TestDatabase::exec(file, generated(QStringLiteral("sqlite"), QStringLiteral("licserver")));
    // Column 3 of EXPLAIN QUERY PLAN holds the detail text of each plan step.
    const QStringList plan = sqliteColumn(
        file,
        QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT assist_id FROM vwAssist_software ORDER BY data_limite DESC"),
        3);
    // sqliteColumn lower-cases the plan, so the index name is looked for in lower case.
    QVERIFY2(plan.join(QLatin1Char(' ')).contains(QLatin1String("ix_tbassist_limite")),
             qPrintable(plan.join('\n')));
}

// Each row is a schema text and a fragment that must appear in the error it raises.
void TestSchema::schemaTextMistakesAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString head = QStringLiteral("database x\ntable t\n    id key\n");
    QTest::newRow("unknown type") << head + "    n number\n"
                                  << "line 4: unknown type number";
    QTest::newRow("column outside a table") << "database x\n    n int\n"
                                            << "line 2: a column outside a table";
    QTest::newRow("index on an unknown table") << head + "index ix on u (id)\n"
                                               << "line 4: index ix on unknown table u";
    QTest::newRow("unknown rule") << head + "index ix on t ({deadline})\n"
                                  << "no rule named deadline";
    // Rule a refers to b and b to a, so expanding either never ends; only the word "circle" is
    // required in the message.
    QTest::newRow("rules in a circle") << head + "rule a {b}\nrule b {a}\nindex ix on t ({a})\n"
                                       << "circle";
    QTest::newRow("unbalanced key list") << head + "index ix on t (id\n"
                                         << "line 4: unbalanced parentheses";
    QTest::newRow("no database line") << "table t\n    id key\n"
                                      << "no 'database' line";
}

// Parsing must throw std::runtime_error; QFAIL only runs when nothing was thrown.
void TestSchema::schemaTextMistakesAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        schema::parseSchema(text, m_dir.path());
        QFAIL("accepted");
    } catch (const std::runtime_error &e) {
        // Only the fragment must be present, so the full wording may change around it.
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_Schema.moc"
