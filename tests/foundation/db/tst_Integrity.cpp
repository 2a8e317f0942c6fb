// The embedded database as several processes, hostile statements and odd files meet it.

#include "foundation/db/Connection.h"
#include "foundation/db/ListField.h"
#include "foundation/db/SqliteFileCheck.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/ui/ControlValues.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using orvane::test::TestDatabase;
using orvane::test::TestEnv;

namespace {

// The number failureNumber yields for a statement the connection refuses;
// refusedStatementsChangeNothing and readOnlyFolder expect exactly this value.
constexpr int kErrStatement = -2147217900;

// An exitCode of -1 means the process did not start, ran too long or did not exit normally, as
// admin sets it.
struct Admin {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program in its own process, on the databases of this process's TestEnv.
Admin admin(const QStringList &arguments)
{
    QProcess p;
    p.start(TestEnv::binaryPath(QStringLiteral("bin/orvane-admin")), arguments);
    // A process that fails to start or runs past 60000 ms gives a default Admin: exit code -1 and
    // empty texts.
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The bytes of a database another program made, in SQLite's default journal mode.
QByteArray foreignDatabase()
{
    // The file is made by the SQLite C API alone, so it is a valid SQLite database with none of
    // the program's tables; its bytes are read before dir removes it on return.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("other.db")));
    sqlite3 *db = nullptr;
    sqlite3_open(path.constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile f(QString::fromLocal8Bit(path));
    // An unreadable file gives an empty array, which would turn the row into the empty-file case.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads a file with SQLite alone, as another program would.
QStringList rawRows(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    // Read-only opening means the reading side never creates or changes the file; sqlite3_close
    // below runs even after a failed open, since the handle may be set anyway.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        // The project's own SQL functions are registered on this handle as well, so statements
        // that call them can prepare here.
        registerTsqlFunctions(db);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QStringList cells;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                    cells << (t ? QString::fromUtf8(t) : QStringLiteral("NULL"));
                }
                // Cells are joined with "|" and NULL is written as "NULL", the same form rows()
                // gives, so both paths compare as plain strings.
                rows << cells.join(QLatin1Char('|'));
            }
        } else {
            // A statement that fails to prepare gives one row beginning "ERROR ", so a missing
            // table still shows up as a difference between snapshots.
            rows << QStringLiteral("ERROR ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// Reads every row through the program's own Connection; a row holding 1 and NULL becomes "1|NULL".
QStringList rows(Connection &cn, const QString &sql)
{
    Recordset rs = cn.execute(sql);
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.columns().size(); ++i) {
            const QVariant v = rs.value(i);
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Returns 0 when f throws nothing; exceptions of any other type propagate. description is written
// only on failure.
int failureNumber(const std::function<void()> &f, QString *description = nullptr)
{
    try {
        f();
    } catch (const OrvaneError &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

// Everything a statement could change, to prove a refused one changed nothing.
QStringList snapshot(const QString &file)
{
    QStringList all;
    // Each table is ordered by its first column, so two snapshots of the same data list rows in
    // the same order.
    for (const char *table : {"tbAssist", "tbAssist_Problems", "tbUsers", "tbAssist_Details"})
        all << rawRows(file, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)));
    return all;
}

// problem_id runs from 1 to 8, so the next inserted problem gets 9; 'Ana'/'ANA  ' and
// 'ação'/'Acção' feed the collation rows; the single assist row holds the date the conversion rows
// format.
const char *const kFixture = R"(
INSERT INTO tbUsers (user_id, username, password, nome) VALUES (1, 'tecnico', 'orvane', 'Técnico'),
    (2, 'José', 'x', 'José');
INSERT INTO tbAssist_Problems (problem_id, descrit) VALUES (1, 'Zé'), (2, 'Álvaro'), (3, 'Alberto'),
    (4, 'bruno'), (5, 'Ana'), (6, 'ANA  '), (7, 'ação'), (8, 'Acção');
INSERT INTO tbAssist (assist_id, cliente_main_id, descrit, tecnico, duracao, closed, date_reported)
    VALUES (1, 1, 'primeiro', 'tecnico', 30, 0, '2026-03-05 10:00:00');
)";

} // namespace

class TestIntegrity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test function, and each data row, gets a fresh environment and database built from the
    // fixture.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kFixture));
    }
    void cleanup()
    {
        // The database is reset before the environment it was built on.
        m_db.reset();
        m_env.reset();
    }

    // A long-lived connection (a running OrvaneManager) and short-lived processes writing and
    // reading the same file all see one database.
    void oneDatabaseForEveryProcess()
    {
        // This connection stays open through every round while separate admin processes write and
        // read the same file.
        Connection running;
        running.open(m_db->licString());
        QStringList expected;
        // Each round adds two rows, one per side, so after round 3 both sides must count 6.
        for (int round = 1; round <= 3; ++round) {
            running.execute(
                QStringLiteral("INSERT INTO tbAssist_Solves (descrit) VALUES ('running %1')").arg(round));
            expected << QStringLiteral("running %1").arg(round);
            const Admin a = admin(
                {QStringLiteral("query"), QStringLiteral("LicServer"),
                 QStringLiteral("INSERT INTO tbAssist_Solves (descrit) VALUES ('process %1')").arg(round)});
            QVERIFY2(a.exitCode == 0, qPrintable(a.err));
            expected << QStringLiteral("process %1").arg(round);
            const Admin read = admin({QStringLiteral("query"), QStringLiteral("LicServer"),
                                      QStringLiteral("SELECT count(*) AS n FROM tbAssist_Solves")});
            // The second line of the admin output holds the count.
            QCOMPARE(read.out.split(QLatin1Char('\n')).value(1), QString::number(expected.size()));
            QCOMPARE(rows(running, QStringLiteral("SELECT count(*) FROM tbAssist_Solves")),
                     QStringList{QString::number(expected.size())});
        }
        // The checks that follow use a separate read-only SQLite handle, opened after the
        // long-lived connection is closed.
        running.close();
        QCOMPARE(rawRows(m_db->licFile(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        QStringList stored = rawRows(m_db->licFile(), QStringLiteral("SELECT descrit FROM tbAssist_Solves"));
        // The SELECT has no ORDER BY, so both lists are sorted before comparing.
        stored.sort();
        expected.sort();
        QCOMPARE(stored, expected);
    }

    // A text is never read back as a date because of its shape, on any path that shows it or
    // writes it back; a date column still gives dates.
    void dateShapedTextsStayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << QStringLiteral("1985-07-23");
        QTest::newRow("date and time") << QStringLiteral("2019-05-12 10:00:00");
        QTest::newRow("leap day") << QStringLiteral("2024-02-29 23:59:59");
    }
    void dateShapedTextsStayText()
    {
        QFETCH(QString, text);
        Connection cn;
        cn.open(m_db->licString());
        // SqlValue with SqlText writes the date-shaped text as a text literal.
        cn.execute(QStringLiteral("UPDATE tbUsers SET password = %1 WHERE user_id = 1")
                       .arg(SqlValue(text, SqlText)));

        Recordset rs = cn.execute(QStringLiteral("SELECT password, date_reported FROM tbUsers, tbAssist"));
        QCOMPARE(rs.field(QStringLiteral("password")), QVariant(text));
        // date_reported is a real date column and must still come back as QDateTime, so text is
        // kept without turning dates off.
        QCOMPARE(rs.field(QStringLiteral("date_reported")).typeId(), QMetaType::QDateTime);
        QCOMPARE(ListField(rs, QStringLiteral("password"), ListText), text);
        // Both field types go through the box and back to the file; after each round trip the raw
        // stored text must be unchanged.
        for (int fieldType : {int(FieldGeneral), int(FieldText)}) {
            QLineEdit box;
            SetControlValue(&box, rs.field(QStringLiteral("password")), fieldType);
            QCOMPARE(box.text(), text);
            // Written back as it was read.
            cn.execute(QStringLiteral("UPDATE tbUsers SET password = %1 WHERE user_id = 1")
                           .arg(ControlSqlValue(&box, fieldType)));
            QCOMPARE(
                rawRows(m_db->licFile(), QStringLiteral("SELECT password FROM tbUsers WHERE user_id = 1")),
                QStringList{text});
        }
        // A cast to varchar and a bare literal must also come back as text.
        QCOMPARE(rows(cn, QStringLiteral("SELECT CAST('%1' AS varchar) AS v").arg(text)), QStringList{text});
        QCOMPARE(rows(cn, QStringLiteral("SELECT '%1' AS v").arg(text)), QStringList{text});
        const Admin a = admin({QStringLiteral("query"), QStringLiteral("LicServer"),
                               QStringLiteral("SELECT password FROM tbUsers WHERE user_id = 1")});
        // The admin process shows the stored text, not a date, on its second output line.
        QCOMPARE(a.out.split(QLatin1Char('\n')).value(1), text);
    }

    // Texts compare as the server's default collation does.
    void serverTextSemantics_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        // Comparisons ignore letter case and trailing blanks, but not accents or leading blanks.
        QTest::newRow("equal in another case")
            << "SELECT user_id FROM tbUsers WHERE username = 'TECNICO'" << QStringList{"1"};
        QTest::newRow("accents stay distinct")
            << "SELECT user_id FROM tbUsers WHERE username = 'Jose'" << QStringList{};
        QTest::newRow("accent and case")
            << "SELECT user_id FROM tbUsers WHERE username = 'JOSÉ'" << QStringList{"2"};
        QTest::newRow("trailing blanks ignored")
            << "SELECT user_id FROM tbUsers WHERE username = 'tecnico   '" << QStringList{"1"};
        QTest::newRow("leading blanks count")
            << "SELECT user_id FROM tbUsers WHERE username = ' tecnico'" << QStringList{};
        // 'Tecnico' equals 'tecnico' ignoring case, so only user 2 differs from it.
        QTest::newRow("not equal") << "SELECT user_id FROM tbUsers WHERE username <> 'Tecnico'"
                                   << QStringList{"2"};
        QTest::newRow("in") << "SELECT user_id FROM tbUsers WHERE username IN ('x', 'TecNico')"
                            << QStringList{"1"};
        QTest::newRow("like beyond ASCII")
            << "SELECT problem_id FROM tbAssist_Problems WHERE descrit LIKE 'ÁL%'" << QStringList{"2"};
        // 'Álvaro' does not match 'AL%' because the accent counts, leaving only 'Alberto'.
        QTest::newRow("like keeps accents")
            << "SELECT problem_id FROM tbAssist_Problems WHERE descrit LIKE 'AL%'" << QStringList{"3"};
        // The bracket set matches without regard to case: 'Zé' (1) and 'bruno' (4).
        QTest::newRow("like with a set")
            << "SELECT problem_id FROM tbAssist_Problems WHERE descrit LIKE '[zb]%' "
               "ORDER BY problem_id"
            << QStringList{"1", "4"};
        // 'ação' and 'Acção' both end in "ção" in lower case, and each matches the upper-case
        // pattern.
        QTest::newRow("like lower-case accents")
            << "SELECT problem_id FROM tbAssist_Problems WHERE descrit LIKE "
               "'%ÇÃO' ORDER BY problem_id"
            << QStringList{"7", "8"};
        // 'Álvaro' sorts between 'Alberto' and 'Ana', and lower-case 'bruno' sorts before 'Zé'.
        QTest::newRow("order by Portuguese names")
            << "SELECT descrit FROM tbAssist_Problems WHERE problem_id <= 5 ORDER BY descrit"
            << QStringList{"Alberto", "Álvaro", "Ana", "bruno", "Zé"};
        // 'Ana' and 'ANA  ' differ only in case and trailing blanks, so they count as one value.
        QTest::newRow("distinct")
            << "SELECT count(DISTINCT descrit) FROM tbAssist_Problems WHERE problem_id IN (5, 6)"
            << QStringList{"1"};
        // Only the 'Ana'/'ANA  ' group has more than one row, and it has 2.
        QTest::newRow("group by")
            << "SELECT count(*) FROM tbAssist_Problems GROUP BY descrit HAVING count(*) > 1"
            << QStringList{"2"};
        // "+" joins texts here, and MIN and MAX follow the same collation as the comparisons.
        QTest::newRow("min and max") << "SELECT MIN(descrit) + '|' + MAX(descrit) FROM tbAssist_Problems"
                                     << QStringList{"ação|Zé"};
        QTest::newRow("view columns too")
            << "SELECT assist_id FROM vwAssist_software WHERE status = 'EM ATRASO'" << QStringList{"1"};
    }
    void serverTextSemantics()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        Connection cn;
        cn.open(m_db->licString());
        QCOMPARE(rows(cn, sql), expected);
    }

    // What the server would refuse is refused, and nothing is changed.
    void refusedStatementsChangeNothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("nested comment left open")
            << "DELETE FROM tbAssist_Problems WHERE problem_id = 1 /* /* */ OR 1=1";
        QTest::newRow("comment left open") << "DELETE FROM tbAssist_Problems /* WHERE problem_id = 1";
        QTest::newRow("string left open") << "UPDATE tbAssist_Problems SET descrit = 'x WHERE problem_id = 1";
        QTest::newRow("unknown bracketed column")
            << "DELETE FROM tbAssist_Problems WHERE [column] = 'column'";
        QTest::newRow("unknown double-quoted column")
            << "DELETE FROM tbAssist_Problems WHERE \"column\" = 'column'";
        QTest::newRow("undeclared variable") << "UPDATE tbUsers SET password = @novo WHERE user_id = 1";
        QTest::newRow("unknown system variable")
            << "UPDATE tbUsers SET password = @@VERSION WHERE user_id = 1";
        QTest::newRow("positional parameter") << "DELETE FROM tbAssist_Problems WHERE problem_id > ?";
        QTest::newRow("named parameter") << "DELETE FROM tbAssist_Problems WHERE problem_id > :id";
        // 2147483647 is the largest int, so adding 1 overflows.
        QTest::newRow("int overflow") << "UPDATE tbAssist SET duracao = 2147483647 + 1";
        QTest::newRow("int overflow in a product") << "UPDATE tbAssist SET duracao = duracao * 100000000";
        QTest::newRow("division by zero") << "UPDATE tbAssist SET duracao = duracao / 0";
        QTest::newRow("date overflow")
            << "UPDATE tbAssist SET date_for_close = DATEADD(year, 9000, date_reported)";
        QTest::newRow("not a date")
            << "UPDATE tbAssist SET date_for_close = CONVERT(DATETIME, '2026-13-45', 102)";
        QTest::newRow("not a number") << "UPDATE tbAssist SET duracao = CAST('12a' AS int)";
        QTest::newRow("unknown CONVERT style")
            << "UPDATE tbAssist SET descrit = CONVERT(varchar, date_reported, 999)";
        QTest::newRow("TOP in a compound statement")
            << "SELECT TOP 1 descrit FROM tbAssist_Problems UNION SELECT descrit FROM tbAssist_Solves";
        QTest::newRow("TOP in DELETE") << "DELETE TOP (1) FROM tbAssist_Problems";
        QTest::newRow("binary constant") << "DELETE FROM tbAssist_Problems WHERE 0x01 = 1";
        // The last rows of the table are forms that exist only in SQLite, and they must be
        // refused.
        QTest::newRow("SQLite concatenation") << "UPDATE tbAssist_Problems SET descrit = descrit || 'x'";
        QTest::newRow("SQLite GLOB") << "DELETE FROM tbAssist_Problems WHERE descrit GLOB '*'";
        QTest::newRow("SQLite LIMIT") << "DELETE FROM tbAssist_Problems LIMIT 1";
        QTest::newRow("empty IN list") << "DELETE FROM tbAssist_Problems WHERE NOT problem_id IN ()";
        QTest::newRow("several statements") << "DELETE FROM tbAssist_Problems; DELETE FROM tbUsers";
        QTest::newRow("PRAGMA") << "PRAGMA foreign_keys = OFF";
        QTest::newRow("INSERT OR REPLACE")
            << "INSERT OR REPLACE INTO tbAssist_Problems (problem_id, descrit) VALUES (1, 'x')";
        QTest::newRow("ATTACH") << "ATTACH DATABASE 'other.db' AS other";
        // 5000 nested parentheses on each side.
        QTest::newRow("nesting too deep") << "DELETE FROM tbAssist_Problems WHERE " +
                                                 QString(5000, QLatin1Char('(')) + "1=1" +
                                                 QString(5000, QLatin1Char(')'));
        QTest::newRow("CASE without END") << "UPDATE tbAssist SET duracao = CASE WHEN 1=1 THEN 0";
    }
    void refusedStatementsChangeNothing()
    {
        QFETCH(QString, sql);
        // Taken before the connection opens, so anything the refused statement changed would show
        // in the later snapshots.
        const QStringList before = snapshot(m_db->licFile());
        Connection cn;
        cn.open(m_db->licString());
        QString description;
        QCOMPARE(failureNumber([&] { cn.execute(sql); }, &description), kErrStatement);
        QVERIFY(!description.isEmpty());
        QCOMPARE(cn.state(), Connection::Open);
        QCOMPARE(snapshot(m_db->licFile()), before);

        // The administration tool says so with its exit status.
        const Admin a = admin({QStringLiteral("query"), QStringLiteral("LicServer"), sql});
        // The admin tool must exit with 1, print a reason on standard error and also leave the
        // data unchanged.
        QCOMPARE(a.exitCode, 1);
        QVERIFY(!a.err.trimmed().isEmpty());
        QCOMPARE(snapshot(m_db->licFile()), before);
    }

    // The forms the translator must still give the server's meaning.
    void serverMeaningKept_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sized varchar cuts") << "SELECT CAST('abcdefgh' AS varchar(3))" << QStringList{"abc"};
        // REPLICATE_ME is replaced by a 40-character literal, so a length of 30 shows that the
        // cast without a size cut it.
        QTest::newRow("unsized varchar is 30")
            << "SELECT LEN(CAST(REPLICATE_ME AS varchar))" << QStringList{"30"};
        QTest::newRow("CHAR in the code page") << "SELECT CHAR(128) + CHAR(233)" << QStringList{"€é"};
        QTest::newRow("CHAR(0) is kept") << "SELECT LEN('a' + CHAR(0) + 'b')" << QStringList{"3"};
        // Style 103 gives day/month/year: 2026-03-05 becomes 05/03/2026.
        QTest::newRow("CONVERT style 103")
            << "SELECT CONVERT(varchar, date_reported, 103) FROM tbAssist" << QStringList{"05/03/2026"};
        QTest::newRow("CONVERT style 0") << "SELECT CONVERT(varchar(20), date_reported) FROM tbAssist"
                                         << QStringList{"Mar  5 2026 10:00AM"};
        QTest::newRow("text to date, style 103")
            << "SELECT CONVERT(DATETIME, '25/12/2026', 103)" << QStringList{"2026-12-25T00:00:00.000"};
        QTest::newRow("TOP in a subquery")
            << "SELECT count(*) FROM tbAssist_Problems WHERE problem_id IN (SELECT TOP 2 problem_id FROM "
               "tbAssist_Problems ORDER BY problem_id DESC)"
            << QStringList{"2"};
        // Whole division truncates toward zero: -7 / 2 gives -3, not -4.
        QTest::newRow("whole division truncates") << "SELECT 7 / 2, -7 / 2, 7 % 3" << QStringList{"3|-3|1"};
        // 2.345 rounds to 2.35 rather than being cut to 2.34.
        QTest::newRow("decimal rounds") << "SELECT CAST(2.345 AS decimal(10,2))" << QStringList{"2.35"};
        QTest::newRow("transaction count") << "SELECT @@TRANCOUNT" << QStringList{"0"};
        QTest::newRow("no identity before an insert") << "SELECT @@IDENTITY" << QStringList{"NULL"};
        // Subtracting 1 from a date removes one day: 2026-03-05 10:00 becomes 2026-03-04 10:00.
        QTest::newRow("date minus days")
            << "SELECT date_reported - 1 FROM tbAssist" << QStringList{"2026-03-04T10:00:00.000"};
    }
    void serverMeaningKept()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        sql.replace(QStringLiteral("REPLICATE_ME"),
                    QLatin1Char('\'') + QString(40, QLatin1Char('x')) + QLatin1Char('\''));
        Connection cn;
        cn.open(m_db->licString());
        QStringList got = rows(cn, sql);
        QCOMPARE(got, expected);
    }

    // @@Identity follows this connection's inserts: an insert that inserted nothing has none.
    void identityOfTheLastInsert()
    {
        Connection cn;
        cn.open(m_db->licString());
        cn.execute(QStringLiteral("INSERT INTO tbAssist_Problems (descrit) VALUES ('um')"));
        // The fixture's problems end at 8, so this insert gets 9.
        QCOMPARE(rows(cn, QStringLiteral("SELECT @@IDENTITY")), QStringList{"9"});
        cn.execute(QStringLiteral("UPDATE tbAssist_Problems SET descrit = 'dois' WHERE problem_id = 1"));
        // An UPDATE inserts nothing and leaves 9 in place.
        QCOMPARE(rows(cn, QStringLiteral("SELECT @@IDENTITY")), QStringList{"9"});
        cn.execute(
            QStringLiteral("INSERT INTO tbAssist_Problems (descrit) SELECT descrit FROM tbAssist_Problems "
                           "WHERE problem_id = 0"));
        // No problem has id 0, so the insert-select adds no row and the identity becomes NULL.
        QCOMPARE(rows(cn, QStringLiteral("SELECT @@IDENTITY")), QStringList{"NULL"});
        // A refused insert inserted nothing either: the key before it must not pass for its own.
        cn.execute(QStringLiteral("INSERT INTO tbAssist_Problems (descrit) VALUES ('tres')"));
        QCOMPARE(rows(cn, QStringLiteral("SELECT @@IDENTITY")), QStringList{"10"});
        // Key 1 already exists, so this insert must fail.
        QVERIFY(failureNumber([&] {
                    cn.execute(QStringLiteral(
                        "INSERT INTO tbAssist_Problems (problem_id, descrit) VALUES (1, 'dup')"));
                }) != 0);
        QCOMPARE(rows(cn, QStringLiteral("SELECT @@IDENTITY")), QStringList{"NULL"});
    }

    // A long text of apostrophes, as the editor's notes can be, goes in and comes back whole.
    void longTextRoundTrip()
    {
        QString text;
        // 20000 repetitions make 80000 characters holding 20000 apostrophes.
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("d'a ");
        Connection cn;
        cn.open(m_db->licString());
        cn.execute(QStringLiteral("UPDATE tbAssist SET descrit = %1 WHERE assist_id = 1")
                       .arg(SqlValue(text, SqlText)));
        // The expected value is trimmed, so the final trailing blank is not expected back.
        QCOMPARE(cn.execute(QStringLiteral("SELECT descrit FROM tbAssist")).value(0).toString(),
                 text.trimmed());
    }

    // An empty or foreign file is named in the message and left as it was.
    void notADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text file") << QByteArray(
            "not a database, just words that fill a page of text......\n");
        QTest::newRow("another program's SQLite database") << foreignDatabase();
    }
    void notADatabase()
    {
        QFETCH(QByteArray, content);
        QFile f(m_db->licFile());
        // The database file is overwritten in place, and its -wal and -shm files are removed so
        // only the new content is left to open.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QFile::remove(m_db->licFile() + QStringLiteral("-wal"));
        QFile::remove(m_db->licFile() + QStringLiteral("-shm"));

        Connection cn;
        QString description;
        // Opening must fail, name the file and say nothing was changed; the connection stays
        // Closed, the bytes stay the same and no -wal file appears.
        QVERIFY(failureNumber([&] { cn.open(m_db->licString()); }, &description) != 0);
        QVERIFY2(description.contains(m_db->licFile()), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("nada foi alterado")), qPrintable(description));
        QCOMPARE(cn.state(), Connection::Closed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QVERIFY(!QFile::exists(m_db->licFile() + QStringLiteral("-wal")));
    }

    // Without write access to the folder the database still reads, and a write says why.
    void readOnlyFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(folder));
        // A read-only file inside a folder that cannot be written.
        const QString file = folder + QStringLiteral("/Licserver.db");
        // A finished database: no write-ahead log beside it.
        QVERIFY(QFile::copy(m_db->licFile(), file));
        // Copying does not bring the original's log files, and removing them makes sure none sit
        // beside the copy.
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ::chmod(QFile::encodeName(file).constData(), 0444);
        ::chmod(QFile::encodeName(folder).constData(), 0555);

        // Root may write anywhere: the check runs with the file-system rights of "nobody".
        const bool root = ::geteuid() == 0;
        // Only the file-system IDs change, so file access is checked against them while the
        // effective user stays root.
        if (root) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
        QString description;
        QStringList read;
        int writeFailure = 0;
        {
            Connection cn;
            // If opening or reading throws, the description is still kept, and the comparison on
            // read below then fails.
            try {
                cn.open(QStringLiteral("Provider=SQLite;Data Source=") + file);
                read = rows(cn, QStringLiteral("SELECT username FROM tbUsers WHERE user_id = 1"));
                writeFailure =
                    failureNumber([&] { cn.execute(QStringLiteral("DELETE FROM tbUsers")); }, &description);
            } catch (const OrvaneError &e) {
                description = e.description();
            }
        }
        // Restoring the IDs and then the folder mode lets QTemporaryDir remove its contents
        // afterwards.
        if (root) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(read, QStringList{"tecnico"});
        QCOMPARE(writeFailure, kErrStatement);
        QVERIFY2(description.contains(QStringLiteral("só para leitura")), qPrintable(description));
        // A raw count of 2 shows the refused DELETE removed no user.
        QCOMPARE(rawRows(file, QStringLiteral("SELECT count(*) FROM tbUsers")), QStringList{"2"});
    }

    // New database files are shared through a group, never with everyone.
    void newFilesHaveNoWorldAccess()
    {
        const Admin a = admin({QStringLiteral("init"), QStringLiteral("--force")});
        QCOMPARE(a.exitCode, 0);
        // The data folder is found under the path in ORVANE_COMMON_APPDATA.
        const QString data = QStringLiteral("%1/Nextrel Software/Data")
                                 .arg(QString::fromLocal8Bit(qgetenv("ORVANE_COMMON_APPDATA")));
        for (const char *name : {"Licserver.db", "Nextrel.db"}) {
            struct stat st {};
            QCOMPARE(
                ::stat(QFile::encodeName(data + QLatin1Char('/') + QLatin1String(name)).constData(), &st), 0);
            // The mask 0007 selects the read, write and execute bits for others; all three must be
            // clear.
            QCOMPARE(st.st_mode & 0007, 0u);
        }
    }

    // A file made by an earlier build is refused with the way out, and upgraded whole.
    void earlierBuildIsUpgraded()
    {
        // Rebuilds the schema as an earlier build had it: no CI_AS collation, dates stored as TEXT
        // and no user_version line.
        const auto earlier = [](const QString &name) {
            QFile f(TestDatabase::schemaFile(name));
            f.open(QIODevice::ReadOnly);
            QString script = QString::fromUtf8(f.readAll());
            script.replace(QStringLiteral(" COLLATE CI_AS"), QString());
            script.replace(QStringLiteral("DATETIME,"), QStringLiteral("TEXT,"));
            script.replace(QStringLiteral("DATETIME\n"), QStringLiteral("TEXT\n"));
            script.replace(QStringLiteral("PRAGMA user_version = %1;").arg(kSqliteSchemaVersion), QString());
            return script;
        };
        for (const QString &file : {m_db->licFile(), m_db->mainFile()})
            QVERIFY(QFile::remove(file));
        TestDatabase::exec(m_db->licFile(),
                           earlier(QStringLiteral("licserver.sql")) + QString::fromUtf8(kFixture));
        TestDatabase::exec(m_db->mainFile(), earlier(QStringLiteral("nextrel.sql")));

        Connection cn;
        QString description;
        // Opening must be refused with a message naming the upgrade command.
        QVERIFY(failureNumber([&] { cn.open(m_db->licString()); }, &description) != 0);
        QVERIFY2(description.contains(QStringLiteral("orvane-admin upgrade")), qPrintable(description));

        const Admin a = admin({QStringLiteral("upgrade")});
        QVERIFY2(a.exitCode == 0, qPrintable(a.err));
        cn.open(m_db->licString());
        // 'Ana' and 'ANA  ' both match 'ana', showing the upgrade applied the collation to rows
        // that already existed.
        QCOMPARE(rows(cn, QStringLiteral("SELECT count(*) FROM tbAssist_Problems WHERE descrit = 'ana'")),
                 QStringList{"2"});
        QCOMPARE(cn.execute(QStringLiteral("SELECT date_reported FROM tbAssist")).value(0).typeId(),
                 QMetaType::QDateTime);
        // New rows continue the old numbering.
        cn.execute(QStringLiteral("INSERT INTO tbAssist_Problems (descrit) VALUES ('novo')"));
        // The fixture used ids up to 8, so the next id is 9.
        QCOMPARE(rows(cn, QStringLiteral("SELECT problem_id FROM tbAssist_Problems WHERE descrit = 'novo'")),
                 QStringList{"9"});
        // The upgrade leaves the old file beside the new one, under the ".before-upgrade" suffix.
        QVERIFY(QFile::exists(m_db->licFile() + QStringLiteral(".before-upgrade")));
        QCOMPARE(rawRows(m_db->licFile(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        // Upgrading again changes nothing.
        QVERIFY(admin({QStringLiteral("upgrade")}).out.contains(QStringLiteral("already current")));
    }

private:
    // Both are rebuilt by init and dropped by cleanup for each test.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
};

// QTEST_MAIN creates the QApplication that the QLineEdit boxes in dateShapedTextsStayText need.
QTEST_MAIN(TestIntegrity)
#include "tst_Integrity.moc"
