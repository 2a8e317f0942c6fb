// The server back end's own connection paths: a server that is not there, a link the server
// drops, transactions, and values as the program reads them.
#include "SqliteFixture.h"

#include "foundation/db/Connection.h"
#include "foundation/db/ConnectionString.h"
#include "foundation/db/Session.h"
#include "foundation/errors/OrvaneError.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

// Each test function runs once per data row, and init runs before each one; m_have carries the
// server check from init into the test bodies.
class TestPgConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void serverNotThere_data();
    void serverNotThere();
    void droppedLinkGives3709ThenReopens();
    void transactions();
    void identityIsThisSessionsLastInsert();
    void valuesComeBackTyped();
    void datesComeBackWhole_data();
    void datesComeBackWhole();

private:
    // Reset by init before every test function; only datesComeBackWhole reads it, returning early
    // when it is false.
    bool m_have = false;
};

void TestPgConnection::init()
{
    // The result is kept so datesComeBackWhole can return early when there is no test server.
    m_have = PgTestServer::requireOrSkip();
}

// Each row is a connection string that must fail to open, paired with the error number it must
// raise; the first two expect a negative number and the last two, malformed strings, expect 3706.
void TestPgConnection::serverNotThere_data()
{
    QTest::addColumn<QString>("cs");
    QTest::addColumn<int>("number");
    // value_or lets the rows be built even when the environment names no server; the fields then
    // keep their default values.
    const PgServer server = PgTestServer::fromEnvironment().value_or(PgServer{});
    QTemporaryDir empty;
    // int(0x80004005 - 0x100000000LL) is 2147500037 - 4294967296 = -2147467259, the signed int
    // with the same bits as the unsigned literal, so it compares equal to the int that number()
    // returns.
    QTest::newRow("no server in that socket folder")
        << postgresConnectionString(QStringLiteral("/nonexistent/orvane-socket"), QStringLiteral("x"),
                                    server.user, {})
        << int(0x80004005 - 0x100000000LL);
    // A real server and user but a catalog that does not exist, so the failure comes from the
    // server rather than the socket.
    QTest::newRow("no such database")
        << postgresConnectionString(server.server, QStringLiteral("orvane_missing_db"), server.user, {})
        << int(0x80004005 - 0x100000000LL);
    // The port follows the comma after the host, so "abc" cannot be read as a number.
    QTest::newRow("port that is no number")
        << QStringLiteral("Provider=PostgreSQL;Data Source=localhost,abc;Initial Catalog=x") << 3706;
    // No Initial Catalog at all.
    QTest::newRow("no catalog") << QStringLiteral("Provider=PostgreSQL;Data Source=localhost") << 3706;
}

// A failed open must throw, leave the connection Closed and give up in under 20 seconds rather
// than wait on a timeout.
void TestPgConnection::serverNotThere()
{
    QFETCH(QString, cs);
    QFETCH(int, number);
    Connection cn;
    QElapsedTimer timer;
    timer.start();
    try {
        cn.open(cs);
        QFAIL("opened");
    } catch (const OrvaneError &e) {
        QCOMPARE(e.number(), number);
        // The number alone is not enough: each failure must also carry text the user can read.
        QVERIFY(!e.description().isEmpty());
    }
    // The state is checked after the catch, so a throwing open must not leave the connection half
    // open.
    QCOMPARE(cn.state(), Connection::Closed);
    QVERIFY(timer.elapsed() < 20000);
}

// The server ends the session (restart, administrator): the next statement says 3709 and the
// connection is closed, so the session's server dialog and reconnect apply; then it reopens.
void TestPgConnection::droppedLinkGives3709ThenReopens()
{
    MiniDatabase db(Backend::Postgres, QStringLiteral("INSERT INTO notes (id, body) VALUES (1, 'a');"));
    Connection cn;
    cn.open(db.connectionString());
    // The server process id of cn's own session, so another session can end exactly that one.
    const qint64 pid = cn.execute(QStringLiteral("SELECT pg_backend_pid() AS pid"))
                           .field(QStringLiteral("pid"))
                           .toLongLong();
    // A second session is needed, because cn must still be holding its link when the server ends
    // it.
    Connection admin;
    admin.open(db.connectionString());
    // Ending the back end does not tell cn anything; the break only shows when cn sends its next
    // statement.
    admin.execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    try {
        cn.execute(QStringLiteral("SELECT COUNT(*) FROM notes"));
        QFAIL("a dropped link answered");
    } catch (const OrvaneError &e) {
        QCOMPARE(e.number(), kErrConnectionClosed);
    }
    QCOMPARE(cn.state(), Connection::Closed);
    QString cs = db.connectionString();
    // OpenConnection reopens the same Connection object from the connection string, and the seeded
    // row must still be there afterwards.
    QVERIFY(OpenConnection(cn, QStringLiteral("unused"), cs));
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT COUNT(*) FROM notes"))), QStringList{"1"});
}

void TestPgConnection::transactions()
{
    // Starts with an empty notes table, so each count below shows only what the transactions kept.
    MiniDatabase db(Backend::Postgres);
    Connection cn;
    cn.open(db.connectionString());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM notes");
    cn.beginTrans();
    // Inside beginTrans the count of open transactions reads 1, and after the rollback it reads 0.
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT @@TRANCOUNT"))), QStringList{"1"});
    cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (1, 'a')"));
    cn.rollbackTrans();
    QCOMPARE(rowsOf(cn.execute(count)), QStringList{"0"});
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT @@TRANCOUNT"))), QStringList{"0"});

    // The statement forms take the same path.
    cn.execute(QStringLiteral("BEGIN TRAN"));
    // A BEGIN TRAN sent as a statement must update inTransaction just as beginTrans does.
    QVERIFY(cn.inTransaction());
    cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (2, 'b')"));
    cn.execute(QStringLiteral("COMMIT"));
    QVERIFY(!cn.inTransaction());
    // A separate session sees only committed rows, so its count of 1 proves that row 2 was
    // committed.
    Connection other;
    other.open(db.connectionString());
    QCOMPARE(rowsOf(other.execute(count)), QStringList{"1"});

    // A failed statement inside a transaction: the rollback still leaves nothing behind.
    cn.beginTrans();
    cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (3, 'c')"));
    // Row 2 already exists, so this insert breaks the key and throws while the transaction is
    // still open.
    QVERIFY_THROWS_EXCEPTION(OrvaneError,
                             cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (2, 'dup')")));
    cn.rollbackTrans();
    QCOMPARE(rowsOf(other.execute(count)), QStringList{"1"});
    // A failed statement must not close the connection; only the transaction is undone.
    QCOMPARE(cn.state(), Connection::Open);

    // The server ends a transaction in which a statement failed: committing it must fail,
    // never report success for work that was thrown away. Both forms.
    for (const bool statement : {false, true}) {
        // Each pass leaves no transaction open, so the next pass's beginTrans starts fresh; row 4
        // must be gone after either commit form.
        cn.beginTrans();
        cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (4, 'lost')"));
        QVERIFY_THROWS_EXCEPTION(
            OrvaneError, cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (2, 'dup')")));
        if (statement)
            QVERIFY_THROWS_EXCEPTION(OrvaneError, cn.execute(QStringLiteral("COMMIT")));
        else
            QVERIFY_THROWS_EXCEPTION(OrvaneError, cn.commitTrans());
        // After the failed commit nothing is left open, so the connection is back in autocommit.
        QVERIFY(!cn.inTransaction());
        QCOMPARE(rowsOf(other.execute(count)), QStringList{"1"});
        // Both sessions still count 1: row 4 was thrown away along with the failed transaction.
        QCOMPARE(rowsOf(cn.execute(count)), QStringList{"1"});
    }
}

void TestPgConnection::identityIsThisSessionsLastInsert()
{
    // The fixture inserts assist_id 7 explicitly, in a session other than cn.
    MiniDatabase db(Backend::Postgres,
                    QStringLiteral("INSERT INTO tbAssist (assist_id, descrit) VALUES (7, 'x');"));
    Connection cn;
    cn.open(db.connectionString());
    const QString last = QStringLiteral("SELECT @@Identity AS last");
    // No insert has been made in cn's session yet, so the last identity is NULL even though row 7
    // exists.
    QCOMPARE(rowsOf(cn.execute(last)), QStringList{"NULL"});
    qint64 affected = 0;
    cn.execute(QStringLiteral("INSERT INTO tbAssist (descrit) VALUES ('y')"), &affected);
    // The optional out-parameter receives the number of rows the insert affected.
    QCOMPARE(affected, 1);
    // Keys copied in go on from the largest.
    QCOMPARE(rowsOf(cn.execute(last)), QStringList{"8"});
    cn.execute(QStringLiteral("INSERT INTO notes (id, body) VALUES (1, 'no key of its own')"));
    // An insert into a table without a generated key resets the value to NULL rather than keeping
    // 8.
    QCOMPARE(rowsOf(cn.execute(last)), QStringList{"NULL"});
}

void TestPgConnection::valuesComeBackTyped()
{
    // The body is stored with two trailing blanks and d carries a time of day.
    MiniDatabase db(
        Backend::Postgres,
        QStringLiteral(
            "INSERT INTO dated (id, body, n, r, d) VALUES (1, 'ab  ', 3, 0.5, '2026-03-05 14:30:00');"));
    Connection cn;
    cn.open(db.connectionString());
    Recordset rs = cn.execute(QStringLiteral("SELECT body, n, r, d, CAST(2.5 AS decimal(5,2)) AS money, "
                                             "Body AS Spelled FROM dated"));
    QVERIFY(!rs.eof());
    // Trailing blanks are kept in the value even though comparisons ignore them.
    QCOMPARE(rs.field(QStringLiteral("body")).toString(), QStringLiteral("ab  "));
    QCOMPARE(rs.field(QStringLiteral("n")).toInt(), 3);
    QCOMPARE(rs.field(QStringLiteral("r")).toDouble(), 0.5);
    QCOMPARE(rs.field(QStringLiteral("d")).typeId(), QMetaType::QDateTime);
    QCOMPARE(rs.field(QStringLiteral("d")).toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(14, 30)));
    // A decimal column reads back as a double.
    QCOMPARE(rs.field(QStringLiteral("money")).typeId(), QMetaType::Double);
    // A name the server gives in lower case comes back as the statement wrote it.
    QVERIFY(rs.columns().contains(QStringLiteral("Spelled")));
    // 'AB' still finds the stored 'ab  ', so the comparison ignores case as well as trailing
    // blanks.
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT id FROM dated WHERE body = 'AB'"))), QStringList{"1"});
}

void TestPgConnection::datesComeBackWhole_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("read");
    const QDate day(2026, 3, 5);
    QTest::newRow("whole seconds") << "2026-03-05 14:30:00" << QDateTime(day, QTime(14, 30));
    QTest::newRow("midnight") << "2026-03-05" << QDateTime(day, QTime(0, 0));
    // The fraction is read as part of a second: .25 becomes 250 ms.
    QTest::newRow("a quarter second") << "2026-03-05 14:30:00.25" << QDateTime(day, QTime(14, 30, 0, 250));
    // Leading zeros in the fraction count: .007 becomes 7 ms, not 700.
    QTest::newRow("milliseconds") << "2026-03-05 14:30:00.007" << QDateTime(day, QTime(14, 30, 0, 7));
    // The largest millisecond value stays within the same day.
    QTest::newRow("last of the day") << "2026-03-05 23:59:59.997" << QDateTime(day, QTime(23, 59, 59, 997));
}

// The server's text of a date turns into the same date, to the millisecond, whatever the
// number of decimals it writes.
void TestPgConnection::datesComeBackWhole()
{
    if (!m_have)
        return;
    QFETCH(QString, stored);
    QFETCH(QDateTime, read);
    // The second row's NULL checks that an empty date is not turned into a default date-time.
    MiniDatabase db(Backend::Postgres,
                    QStringLiteral("INSERT INTO dated (id, d) VALUES (1, '%1'), (2, NULL);").arg(stored));
    Connection cn;
    cn.open(db.connectionString());
    Recordset rs = cn.execute(QStringLiteral("SELECT d FROM dated ORDER BY id"));
    QCOMPARE(rs.field(QStringLiteral("d")).typeId(), QMetaType::QDateTime);
    QCOMPARE(rs.field(QStringLiteral("d")).toDateTime(), read);
    rs.moveNext();
    // After moveNext the NULL row reads as null, not as a date.
    QVERIFY(rs.field(QStringLiteral("d")).isNull());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPgConnection)
#include "tst_PgConnection.moc"
