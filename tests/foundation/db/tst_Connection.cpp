/*
 * Tests Connection and Recordset against SQLite files and, for two tests, the configured server
 * back end, plus how ADO-style SQL Server strings are turned into ODBC strings and options. Each
 * test builds a database with SqliteFixture, execRaw or MiniDatabase, opens a Connection, runs
 * statements and checks values, states and the error list. Failures are checked through
 * failureNumber, which turns a thrown OrvaneError into its number and description. A Connection is
 * used only after open, and a Recordset only while its cursor is on a row. The numbers compared
 * are the ones the Connection code raises, taken as they stand.
 */
#include "SqliteFixture.h"

#include "foundation/db/Connection.h"
#include "foundation/db/ConnectionString.h"
#include "foundation/errors/OrvaneError.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QtTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// Runs f and returns the number of the OrvaneError it throws, or 0 when f returns normally, so a
// test can compare failures with QCOMPARE. The description is filled only when a pointer is given
// and f threw; any other exception type passes through to QtTest.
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

// Only regular files are listed, so the comparison in openFailures catches a database or journal
// file that open leaves beside the target path.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files);
}

} // namespace

// QtTest runs the private slots in declaration order, and each name_data slot supplies the rows
// for the slot of the same name.
class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openFailures_data();
    void openFailures();
    void closedConnectionGives3709_data();
    void closedConnectionGives3709();
    void brokenFile_data();
    void brokenFile();
    void reopenAfterClose();
    void openTwiceIsRefused();

    void recordsetValues();
    void textsAndBlobsComeBackWhole();
    void datesFromText_data();
    void datesFromText();
    void statementsOnlyTheDriverWords();
    void recordsetNavigation();
    void writeWhileReading();
    void twoConnectionsShareOneFile();
    void connectionNamesAreReleased();

    void connectionStrings_data();
    void connectionStrings();
    void sqlServerUnreachable_data();
    void sqlServerUnreachable();
};

void TestConnection::openFailures_data()
{
    QTest::addColumn<QString>("fileContent"); // "-" for no file at all
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<int>("number");

    // The "not a database" row writes its text as the file's content, so the file exists but is
    // not SQLite; it must fail with the same number as a missing file.
    QTest::newRow("missing file") << "-"
                                  << "Provider=SQLite;Data Source=%1" << -2147467259;
    QTest::newRow("not a database") << "just some text, not SQLite at all..............................."
                                    << "Provider=SQLite;Data Source=%1" << -2147467259;
    // A provider other than SQLite or SQL Server, a string with no provider, and SQLite without a
    // Data Source all fail with one number, distinct from the one for a bad file.
    QTest::newRow("unknown provider") << "-"
                                      << "Provider=Jet.OLEDB.4.0;Data Source=%1" << 3706;
    QTest::newRow("no provider") << "-"
                                 << "Data Source=%1" << 3706;
    QTest::newRow("SQLite without a file") << "-"
                                           << "Provider=SQLite" << 3706;
}

void TestConnection::openFailures()
{
    QFETCH(QString, fileContent);
    QFETCH(QString, connectionString);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.db"));
    // Only rows whose content is not "-" create the file before opening.
    if (fileContent != QLatin1String("-")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fileContent.toUtf8());
    }
    // Taken after the file is written, so only files that open itself adds make the final
    // comparison fail.
    const QStringList before = filesIn(dir.path());

    Connection cn;
    QString description;
    // Rows without %1 are used as given; arg would otherwise leave them unchanged, but the check
    // keeps the intent plain.
    const QString cs =
        connectionString.contains(QLatin1String("%1")) ? connectionString.arg(path) : connectionString;
    QCOMPARE(failureNumber([&] { cn.open(cs); }, &description), number);
    QVERIFY(!description.isEmpty());
    // A failed open leaves the connection Closed with exactly one recorded error carrying the
    // thrown number.
    QCOMPARE(cn.state(), Connection::Closed);
    QCOMPARE(cn.errors().size(), 1);
    QCOMPARE(cn.errors().first().number, number);
    // Never creates a database (nor journal files) where there was none.
    QCOMPARE(filesIn(dir.path()), before);
}

void TestConnection::closedConnectionGives3709_data()
{
    QTest::addColumn<bool>("openFirst");
    QTest::newRow("never opened") << false;
    QTest::newRow("closed") << true;
}

// Both a connection that was never opened and one opened and then closed must refuse execute with
// 3709 and record that single error.
void TestConnection::closedConnectionGives3709()
{
    QFETCH(bool, openFirst);
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    Connection cn;
    if (openFirst) {
        cn.open(fx.connectionString());
        cn.close();
    }
    QCOMPARE(failureNumber([&] { cn.execute(QStringLiteral("SELECT @@TRANCOUNT as flTrans")); }), 3709);
    QCOMPARE(cn.errors().size(), 1);
    QCOMPARE(cn.errors().first().number, 3709);
    cn.close(); // closing a closed connection is harmless
}

void TestConnection::brokenFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("deleted") << "delete";
    QTest::newRow("replaced by another file") << "replace";
    QTest::newRow("overwritten with garbage") << "garbage";
}

// Damages the file under an open connection in one of three ways, then requires the next statement
// to fail instead of reaching a cached page or a file that is no longer the one opened.
void TestConnection::brokenFile()
{
    QFETCH(QString, damage);
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    Connection cn;
    cn.open(fx.connectionString());
    cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (1, 'x')"));

    if (damage == QLatin1String("delete")) {
        QVERIFY(QFile::remove(fx.path()));
    } else if (damage == QLatin1String("replace")) {
        // The replacement file has its own notes table, so the INSERT would be valid against it;
        // the connection must still refuse it.
        const QString other = fx.dir() + QStringLiteral("/other.db");
        execRaw(other, QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT);"));
        QVERIFY(QFile::remove(fx.path()));
        QVERIFY(QFile::rename(other, fx.path()));
    } else {
        QFile f(fx.path());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Writes as many 'z' bytes as the file holds, so its size stays the same and only the
        // content changes.
        f.write(QByteArray(f.size(), 'z'));
    }

    // SQLite alone would answer from its cache and write into the lost file.
    QCOMPARE(
        failureNumber([&] { cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (2, 'y')")); }),
        3709);
    // The failure also closes the connection, so the following SELECT fails as on any closed
    // connection.
    QCOMPARE(cn.state(), Connection::Closed);
    QCOMPARE(cn.errors().size(), 1);
    QCOMPARE(failureNumber([&] { cn.execute(QStringLiteral("SELECT 1")); }), 3709);
}

void TestConnection::reopenAfterClose()
{
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    Connection cn;
    cn.open(fx.connectionString());
    cn.close();
    // With no argument, open reuses the connection string kept from the first open.
    cn.open();
    // The translated functions are there again on the new handle.
    QVERIFY(cn.execute(QStringLiteral("SELECT GETDATE() as d"))
                .field(QStringLiteral("d"))
                .toDateTime()
                .isValid());
    QCOMPARE(cn.connectionString(), fx.connectionString());
    // connectionString returns the same text that was passed to the first open, and isSqlite still
    // holds on the reopened handle.
    QVERIFY(cn.isSqlite());
}

void TestConnection::openTwiceIsRefused()
{
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    Connection cn;
    cn.open(fx.connectionString());
    // A second open on an open connection throws 3705 and leaves the first handle open and usable,
    // as the SELECT shows.
    QCOMPARE(failureNumber([&] { cn.open(fx.connectionString()); }), 3705);
    QCOMPARE(cn.state(), Connection::Open);
    QCOMPARE(cn.execute(QStringLiteral("SELECT 1 as x")).field(QStringLiteral("x")).toInt(), 1);
}

void TestConnection::recordsetValues()
{
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    // Row 1 holds the stored date forms; row 2 has a date without time and NULL numbers; rows 3 to
    // 5 hold texts close to a date that must not be read as one.
    execRaw(fx.path(),
            QStringLiteral("INSERT INTO dated (id, body, n, r, d) VALUES (1, '2026-03-05 07:08:09', 42, 1.5,"
                           " '2026-03-05 07:08:09'), (2, '2026-03-05', NULL, NULL, '2026-03-05'),"
                           " (3, '2026-3-5 07:08:09', 0, 0, '2026-3-5 07:08:09'),"
                           " (4, '2026-03-05 07:08:09x', 1, 1, '2026-03-05 07:08:09x'),"
                           " (5, '05-03-2026', 1, 1, '05-03-2026');"));
    Connection cn;
    cn.open(fx.connectionString());
    Recordset rs = cn.execute(QStringLiteral("SELECT id AS Id, body, n, r, d FROM dated ORDER BY id"));
    QCOMPARE(rs.columns(), (QStringList{"Id", "body", "n", "r", "d"}));
    // Field names match whatever their case; the names from the select list, such as the alias Id,
    // are what columns returns.
    QVERIFY(rs.hasField(QStringLiteral("ID")) && rs.hasField(QStringLiteral("Body")));
    QVERIFY(!rs.hasField(QStringLiteral("missing")));

    // The integer id comes back as a LongLong, not an Int.
    QCOMPARE(rs.field(QStringLiteral("iD")).typeId(), QMetaType::LongLong);
    // A date column gives dates; a text column gives the text, whatever it looks like.
    QCOMPARE(rs.field(QStringLiteral("D")).toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    QCOMPARE(rs.field(QStringLiteral("D")).typeId(), QMetaType::QDateTime);
    QCOMPARE(rs.field(QStringLiteral("BODY")), QVariant(QStringLiteral("2026-03-05 07:08:09")));
    QCOMPARE(rs.field(QStringLiteral("n")).toLongLong(), 42);
    QCOMPARE(rs.field(QStringLiteral("r")).typeId(), QMetaType::Double);
    // Ordinal 3 is r, counting Id, body, n, r, d from 0.
    QCOMPARE(rs.value(3).toDouble(), 1.5);
    rs.moveNext();
    // A date-only value in the date column becomes that day at midnight.
    QCOMPARE(rs.field(QStringLiteral("d")), QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0))));
    QCOMPARE(rs.field(QStringLiteral("body")), QVariant(QStringLiteral("2026-03-05")));
    QVERIFY(rs.field(QStringLiteral("n")).isNull());
    // A NULL comes back as a default QVariant, so it is both null and invalid rather than a typed
    // null.
    QVERIFY(!rs.field(QStringLiteral("n")).isValid());
    // Even in a date column only the stored date form turns into a date.
    for (const char *text : {"2026-3-5 07:08:09", "2026-03-05 07:08:09x", "05-03-2026"}) {
        rs.moveNext();
        QCOMPARE(rs.field(QStringLiteral("d")).typeId(), QMetaType::QString);
        QCOMPARE(rs.field(QStringLiteral("d")).toString(), QString::fromLatin1(text));
    }

    QString description;
    // An unknown name and ordinal 5, one past the last of the five columns, both fail with 3265
    // and the fixed description text.
    QCOMPARE(failureNumber([&] { rs.field(QStringLiteral("nome")); }, &description), 3265);
    QCOMPARE(description,
             QStringLiteral(
                 "Item cannot be found in the collection corresponding to the requested name or ordinal."));
    QCOMPARE(failureNumber([&] { rs.value(5); }), 3265);
    // indexOf uses the same case-insensitive match but returns -1 instead of throwing.
    QCOMPARE(rs.indexOf(QStringLiteral("BODY")), 1);
    QCOMPARE(rs.indexOf(QStringLiteral("nome")), -1);
}

// Texts are kept as stored bytes and turned into values only when read.
void TestConnection::textsAndBlobsComeBackWhole()
{
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    // The cells hold multi-byte UTF-8, an empty text, a blob with a zero byte, and texts with the
    // lengths of the date forms that contain non-ASCII characters.
    execRaw(
        fx.path(),
        QStringLiteral("CREATE TABLE cells (k INTEGER, t TEXT, e TEXT, b BLOB, odd TEXT, odd19 TEXT, z TEXT);"
                       "INSERT INTO cells VALUES (1, 'Manutenção — 5€ ✓', '', x'00ff41', 'Ação-03-05',"
                       " '2026-03-05 07:08:0é', NULL), (2, 'second', 'x', x'', '2026-03-05', '', 'y');"));
    Connection cn;
    cn.open(fx.connectionString());
    Recordset rs = cn.execute(QStringLiteral("SELECT t, e, b, odd, odd19, z FROM cells ORDER BY k"));
    QCOMPARE(rs.field(QStringLiteral("t")).toString(), QStringLiteral("Manutenção — 5€ ✓"));
    // An empty text is an empty but non-null QString, so it stays apart from the NULL in z.
    QCOMPARE(rs.field(QStringLiteral("e")).typeId(), QMetaType::QString);
    QVERIFY(rs.field(QStringLiteral("e")).toString().isEmpty());
    QVERIFY(!rs.field(QStringLiteral("e")).toString().isNull());
    // All three blob bytes come back, the leading zero byte included.
    QCOMPARE(rs.field(QStringLiteral("b")).toByteArray(), QByteArray("\x00\xff\x41", 3));
    // Ten or nineteen bytes, but not the stored date form once read as characters.
    QCOMPARE(rs.field(QStringLiteral("odd")), QVariant(QStringLiteral("Ação-03-05")));
    QCOMPARE(rs.field(QStringLiteral("odd19")), QVariant(QStringLiteral("2026-03-05 07:08:0é")));
    QVERIFY(rs.field(QStringLiteral("z")).isNull());
    rs.moveNext();
    QCOMPARE(rs.value(0).toString(), QStringLiteral("second"));
    // An empty blob gives an empty QByteArray.
    QCOMPARE(rs.value(2).toByteArray(), QByteArray());
    // Ordinal 3 is odd; on this row it holds the stored date-only form, so it reads as a date at
    // midnight.
    QCOMPARE(rs.value(3).toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    QCOMPARE(rs.value(5).toString(), QStringLiteral("y"));
    rs.moveNext();
    // After the second and last row, moveNext puts the cursor at eof.
    QVERIFY(rs.eof());
}

void TestConnection::datesFromText_data()
{
    // The rows mix valid stored forms, impossible calendar values that fit the pattern, and
    // look-alikes (T separator, full-width digits, a sign) that do not.
    QTest::addColumn<QString>("text");

    QTest::newRow("date and time") << "2026-03-05 07:08:09";
    QTest::newRow("date only") << "2026-03-05";
    QTest::newRow("last second of a leap day") << "2024-02-29 23:59:59";
    QTest::newRow("leap day of a common year") << "2026-02-29";
    QTest::newRow("month 13") << "2026-13-01 00:00:00";
    QTest::newRow("hour 24") << "2026-03-05 24:00:00";
    QTest::newRow("second 60") << "2026-03-05 23:59:60";
    QTest::newRow("year 0") << "0000-01-01";
    QTest::newRow("T between date and time") << "2026-03-05T07:08:09";
    QTest::newRow("full-width digits") << QStringLiteral("２０２６-03-05");
    QTest::newRow("sign in the day") << "2026-03-+5";
}

// Cells turn into dates only when read: the result must be what reading the stored form
// with its format gives, and a text that is not such a date must come back unchanged.
void TestConnection::datesFromText()
{
    QFETCH(QString, text);
    // Only ASCII digits in exactly this layout match; full-width digits fall outside the [0-9]
    // range.
    static const QRegularExpression stored(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}:[0-9]{2})?$"));
    // The length picks the format: ten characters means date only, read at midnight. For example,
    // "2026-02-29" matches the pattern but QDate rejects it, so expected stays the text.
    const QDateTime formatted =
        text.size() == 10 ? QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0))
                          : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QVariant expected =
        stored.match(text).hasMatch() && formatted.isValid() ? QVariant(formatted) : QVariant(text);

    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    // No row's text contains a single quote, so wrapping it in quotes gives a valid SQL literal.
    const QString literal = QLatin1Char('\'') + text + QLatin1Char('\'');
    // The same text on two rows: a repeated date must not come back as another row's value.
    execRaw(fx.path(), "INSERT INTO dated (id, d) VALUES (1, " + literal + "), (2, '2000-01-01'), (3, " +
                           literal + ");");
    Connection cn;
    cn.open(fx.connectionString());
    Recordset rs = cn.execute(QStringLiteral("SELECT d FROM dated ORDER BY id"));
    QCOMPARE(rs.field(QStringLiteral("d")), expected);
    rs.moveNext();
    // The middle row differs from the other two, so a conversion reused from an earlier row would
    // show up on row 3.
    QCOMPARE(rs.field(QStringLiteral("d")).toDateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    rs.moveNext();
    QCOMPARE(rs.value(0), expected);
    // The type is checked as well, so a date and its text are not taken as equal.
    QCOMPARE(rs.value(0).typeId(), expected.typeId());
}

void TestConnection::statementsOnlyTheDriverWords()
{
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    Connection cn;
    cn.open(fx.connectionString());

    // One statement at a time, as before: the second must not run behind the caller's back.
    QCOMPARE(failureNumber(
                 [&] { cn.execute(QStringLiteral("INSERT INTO notes (id) VALUES (1); DELETE FROM notes")); }),
             -2147217900);
    QCOMPARE(cn.state(), Connection::Open);
    // A count of 0 shows that the INSERT before the semicolon did not run either; the whole text
    // was refused.
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT COUNT(*) FROM notes"))), QStringList{"0"});
    // A closing semicolon and blanks are still one statement.
    cn.execute(QStringLiteral("INSERT INTO notes (id) VALUES (2);  \n"));

    // A T-SQL cast to varbinary and bracketed names with a space must be accepted, giving a byte
    // array and the bare column name.
    Recordset rs = cn.execute(QStringLiteral(
        "SELECT CAST('ab' AS varbinary) AS b, [Nome Completo] FROM (SELECT 'x' AS [Nome Completo]) AS t"));
    QCOMPARE(rs.columns(), (QStringList{"b", "Nome Completo"}));
    QCOMPARE(rs.field(QStringLiteral("b")).typeId(), QMetaType::QByteArray);
    QCOMPARE(rs.field(QStringLiteral("b")).toByteArray(), QByteArray("ab"));

    QString description;
    QCOMPARE(failureNumber([&] { cn.execute(QStringLiteral("SELECT * FROM missing_table")); }, &description),
             -2147217900);
    // The description is SQLite's own message, and errors holds only this failure, not the earlier
    // one from the two-statement text.
    QCOMPARE(description, QStringLiteral("no such table: missing_table"));
    QCOMPARE(cn.errors().size(), 1);
    QCOMPARE(cn.state(), Connection::Open);
}

// This and the next run on the server too (ORVANE_TEST_BACKEND).
void TestConnection::recordsetNavigation()
{
    // Returns without failing when the chosen back end cannot be used.
    if (!testBackendReady())
        return;
    // The rows are written in SQLite's dialect; MiniDatabase copies them to the server when that
    // is the back end.
    MiniDatabase db(testBackend(), QStringLiteral("INSERT INTO notes (id) VALUES (1), (2);"));
    Connection cn;
    cn.open(db.connectionString());

    Recordset empty = cn.execute(QStringLiteral("SELECT id FROM notes WHERE id > 5"));
    QVERIFY(empty.isOpen());
    QVERIFY(empty.eof());
    QCOMPARE(empty.columns(), QStringList{"id"});
    // A recordset with no rows is still open, at eof and knows its columns; reading a field there
    // throws 3021.
    QCOMPARE(failureNumber([&] { empty.field(QStringLiteral("id")); }), 3021);

    Recordset rs = cn.execute(QStringLiteral("SELECT id FROM notes ORDER BY id"));
    // The copy shares rs's cursor, so moving either moves both.
    Recordset copy = rs;
    copy.moveNext();
    QCOMPARE(rs.field(QStringLiteral("id")).toInt(), 2); // copies share one cursor
    rs.moveNext();
    QVERIFY(copy.eof());
    // Moving past eof throws 3021 rather than staying put.
    QCOMPARE(failureNumber([&] { rs.moveNext(); }), 3021);

    Recordset again = cn.execute(QStringLiteral("SELECT id FROM notes"));
    again.close();
    QVERIFY(!again.isOpen());
    QVERIFY(again.eof());
    // A closed recordset is at eof and any field read fails; only a non-zero number is required.
    QVERIFY(failureNumber([&] { again.field(QStringLiteral("id")); }) != 0);

    // A statement that returns no rows gives a closed recordset.
    Recordset update = cn.execute(QStringLiteral("UPDATE notes SET n = 1"));
    QVERIFY(!update.isOpen());
    QVERIFY(update.eof());
}

void TestConnection::writeWhileReading()
{
    if (!testBackendReady())
        return;
    MiniDatabase db(testBackend(),
                    QStringLiteral("INSERT INTO notes (id, n) VALUES (1, 0), (2, 0), (3, 0);"));
    Connection cn;
    cn.open(db.connectionString());
    // Updates and inserts run on the same connection while rs is still being read.
    Recordset rs = cn.execute(QStringLiteral("SELECT id FROM notes"));
    while (!rs.eof()) {
        cn.execute("UPDATE notes SET n = 1 WHERE id = " + rs.field(QStringLiteral("id")).toString());
        cn.execute(QStringLiteral("INSERT INTO notes (id, n) VALUES (") +
                   QString::number(rs.field(QStringLiteral("id")).toInt() + 10) + QStringLiteral(", 2)"));
        rs.moveNext();
    }
    // Ids 1 to 3 get n = 1 and ids 11 to 13 are added with n = 2; had the cursor also visited the
    // new rows, it would have set them to 1 and added ids 21 to 23, so the counts would differ.
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT n, COUNT(*) FROM notes GROUP BY n ORDER BY n"))),
             (QStringList{"1|3", "2|3"}));
}

void TestConnection::twoConnectionsShareOneFile()
{
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    Connection a;
    Connection b;
    a.open(fx.connectionString());
    b.open(fx.connectionString());
    // b's recordset is made before a writes, and still reports the count it saw at execute time.
    Recordset before = b.execute(QStringLiteral("SELECT COUNT(*) as c FROM notes"));
    a.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (1, 'from a')"));
    QCOMPARE(before.field(QStringLiteral("c")).toInt(), 0);
    // A query on b issued after the write sees a's row.
    QCOMPARE(b.execute(QStringLiteral("SELECT body FROM notes")).field(QStringLiteral("body")).toString(),
             QStringLiteral("from a"));
    // The -wal file beside the database shows the connections use write-ahead logging.
    QVERIFY(QFile::exists(fx.path() + QStringLiteral("-wal")));
}

void TestConnection::connectionNamesAreReleased()
{
    // Snapshot of QSqlDatabase's named connections before any Connection exists in this test.
    const QStringList before = QSqlDatabase::connectionNames();
    SqliteFixture fx(QString::fromUtf8(kMiniSchema));
    {
        Connection a;
        Connection b;
        a.open(fx.connectionString());
        b.open(fx.connectionString());
        // Each open Connection adds one name; closing a leaves b working.
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 2);
        a.close();
        QCOMPARE(b.execute(QStringLiteral("SELECT 1 as x")).field(QStringLiteral("x")).toInt(), 1);
        // A failed open must not leave a name behind either.
        Connection failed;
        QVERIFY(failureNumber(
            [&] { failed.open(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/x.db")); }));
    }
    // After the block, closing and destroying the connections has removed every name they added.
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void TestConnection::connectionStrings_data()
{
    QTest::addColumn<QString>("ado");
    QTest::addColumn<QString>("odbc");
    QTest::addColumn<QString>("options");

    // The ODBC driver name comes from freeTdsDriver, so the expected strings follow whatever
    // driver the tests use.
    const QString driver = QStringLiteral("DRIVER=") + freeTdsDriver();
    QTest::newRow("as the session builds it")
        << "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=orvane;Password=0b7c5a7e-1f2a-4c3d-9e8f-"
           "123456789abc;Initial Catalog=Licserver;Data Source=srv01;Connect Timeout=15"
        << driver + ";SERVER=srv01;PORT=1433;DATABASE=Licserver;UID=orvane;PWD=0b7c5a7e-1f2a-4c3d-9e8f-"
                    "123456789abc;TDS_Version=7.4;ClientCharset=UTF-8"
        << "SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=30";
    // With no port in Data Source, PORT=1433 is added; a port after a comma is moved to PORT. With
    // no Connect Timeout, the login time-out is 15.
    QTest::newRow("built-in definition, no time-out")
        << "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial "
           "Catalog=Nextrel;Data "
           "Source=10.1.1.5,1500;"
        << driver +
               ";SERVER=10.1.1.5;PORT=1500;DATABASE=Nextrel;UID=sa;PWD=pw;TDS_Version=7.4;ClientCharset=UTF-8"
        << "SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=30";
    // Keys are matched whatever their case. A named instance keeps the backslash in SERVER and
    // gets no PORT, and Connect Timeout becomes SQL_ATTR_LOGIN_TIMEOUT.
    QTest::newRow("named instance, own time-out")
        << "provider=sqloledb;data source=srv\\SQLEXPRESS;initial catalog=X;user id=u;password=p;connect "
           "timeout=3"
        << driver + ";SERVER=srv\\SQLEXPRESS;DATABASE=X;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8"
        << "SQL_ATTR_LOGIN_TIMEOUT=3;SQL_ATTR_CONNECTION_TIMEOUT=30";
    // A password cannot add or override attributes of the ODBC string.
    QTest::newRow("quoted password with separators")
        << "Provider=SQLOLEDB.1;User ID=u;Password=\"a;b}c=d\";Initial Catalog=X;Data Source=h"
        << driver + ";SERVER=h;PORT=1433;DATABASE=X;UID=u;PWD={a;b}c=d};TDS_Version=7.4;ClientCharset=UTF-8"
        << "SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=30";
    // An empty password becomes PWD={}.
    QTest::newRow("empty password")
        << "Provider=SQLOLEDB.1;User ID=u;Password=;Initial Catalog=X;Data Source=h"
        << driver + ";SERVER=h;PORT=1433;DATABASE=X;UID=u;PWD={};TDS_Version=7.4;ClientCharset=UTF-8"
        << "SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=30";
}

void TestConnection::connectionStrings()
{
    QFETCH(QString, ado);
    QFETCH(QString, odbc);
    QFETCH(QString, options);
    // Each row must give a SQL Server target with exactly the expected ODBC string and option
    // text.
    const ConnectionTarget target = parseConnectionString(ado);
    QCOMPARE(target.kind, ConnectionTarget::SqlServer);
    QCOMPARE(target.odbcConnectString, odbc);
    QCOMPARE(target.odbcConnectOptions, options);
}

void TestConnection::sqlServerUnreachable_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("nobody on the port") << false;
    QTest::newRow("a peer that never answers") << true;
}

void TestConnection::sqlServerUnreachable()
{
    QFETCH(bool, listening);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // Closing the listener frees the port, so nothing accepts there; the other row keeps it
    // listening but never answers.
    if (!listening)
        server.close();

    Connection cn;
    QString description;
    const int number = failureNumber(
        [&] {
            // Connect Timeout=2 bounds the wait in the row where the peer accepts but never
            // answers.
            cn.open(QStringLiteral("Provider=SQLOLEDB.1;User ID=u;Password=p;Initial Catalog=X;Data "
                                   "Source=127.0.0.1,%1;Connect Timeout=2")
                        .arg(port));
        },
        &description);
    // An unreachable server fails with the same number as a missing SQLite file, and the
    // connection stays Closed with that one error.
    QCOMPARE(number, -2147467259);
    QVERIFY(!description.isEmpty());
    QCOMPARE(cn.state(), Connection::Closed);
    QCOMPARE(cn.errors().size(), 1);
    QVERIFY(!cn.isSqlite());
    // The failed open leaves a closed connection, so execute gives 3709.
    QCOMPARE(failureNumber([&] { cn.execute(QStringLiteral("SELECT @@TRANCOUNT as flTrans")); }), 3709);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_Connection.moc"
