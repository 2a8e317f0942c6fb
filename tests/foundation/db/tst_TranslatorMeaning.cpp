// Statements whose answer on the server is documented, run through the real connection on
// each back end: each row must give the server's answer, or be refused on both.
#include "SqliteFixture.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"

#include <QtTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// The fixed time the manual clock reports throughout the run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 30, 0));

// Rows picked for the cases below: backslashes in 'C:\x' and 'ab\', the int maximum 2147483647 in
// rows 3 and 4 for the overflow cases, a bracket in 'b[z]', 'C:x' as a near miss for row 1, and
// 'Ção' for a set beyond ASCII.
const char *const kRows = R"(
INSERT INTO notes (id, body, n, r) VALUES (1, 'C:\x', 5, NULL), (2, 'ab\', 3, NULL), (3, 'z1', 2147483647, NULL),
                                          (4, 'b[z]', 2147483647, NULL), (5, 'C:x', 1, NULL),
                                          (6, 'Ção', 0, NULL);
)";

// Marks a row the server refuses: both back ends must refuse it too.
const QStringList kRefused{QStringLiteral("<refused>")};

} // namespace

// main makes one instance per back end, so every slot runs once on SQLite and, when a server is
// present, once on PostgreSQL.
class TestTranslatorMeaning : public QObject {
    Q_OBJECT
public:
    explicit TestTranslatorMeaning(Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void serverAnswers_data();
    void serverAnswers();
    void quotedNameKeepsDoubledQuote();

private:
    Backend m_backend;
    std::unique_ptr<MiniDatabase> m_fixture;
    std::unique_ptr<Connection> m_cn;
    std::unique_ptr<ManualClock> m_clock;
};

// The clock is installed before the fixture and connection are made, so anything that reads it
// while they are set up already sees kNow.
void TestTranslatorMeaning::initTestCase()
{
    m_clock = std::make_unique<ManualClock>(kNow);
    setClock(m_clock.get());
    m_fixture = std::make_unique<MiniDatabase>(m_backend, QString::fromUtf8(kRows));
    m_cn = std::make_unique<Connection>();
    m_cn->open(m_fixture->connectionString());
}

// Tears down in reverse: the connection before the database it uses, and the global clock is
// cleared last.
void TestTranslatorMeaning::cleanupTestCase()
{
    m_cn.reset();
    m_fixture.reset();
    setClock(nullptr);
}

// Expected rows are written with each row's cells joined by '|'.
void TestTranslatorMeaning::serverAnswers_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");

    // Bit operators work on whole numbers; "^" is exclusive or, not a power.
    QTest::newRow("xor") << "SELECT 5 ^ 3" << QStringList{"6"};
    // 5 is 101 and 3 is 011 in binary: AND gives 001 = 1, OR gives 111 = 7.
    QTest::newRow("and or") << "SELECT 5 & 3, 5 | 3" << QStringList{"1|7"};
    // ~5 is -6 and ~0 is -1 in two's complement.
    QTest::newRow("not") << "SELECT ~5, ~0" << QStringList{"-6|-1"};
    // Read left to right at one level: (1 + 2) ^ 3 = 3 ^ 3 = 0, and 6 & 3 * 2 = 6 & 6 = 6.
    QTest::newRow("bit operators bind as addition does")
        << "SELECT 1 + 2 ^ 3, 6 & 3 * 2" << QStringList{"0|6"};
    QTest::newRow("bit operators on columns")
        << "SELECT n ^ 1, n & 4, n | 2 FROM notes WHERE id = 1" << QStringList{"4|4|7"};

    // A date less a date is the distance from the base date.
    QTest::newRow("now less now") << "SELECT GETDATE() - GETDATE()" << QStringList{"1900-01-01 00:00:00"};
    // From 03-03 06:00 to 03-05 12:00 is 2 days 6 hours, added to 1900-01-01 00:00 that gives
    // 1900-01-03 06:00.
    QTest::newRow("date less date")
        << "SELECT CAST('2026-03-05 12:00' AS datetime) - CAST('2026-03-03 06:00' AS datetime)"
        << QStringList{"1900-01-03 06:00:00"};

    // bigint arithmetic stays bigint; int arithmetic still overflows.
    QTest::newRow("bigint plus one") << "SELECT CAST(2147483647 AS bigint) + 1" << QStringList{"2147483648"};
    // Row 3 holds 2147483647; doubled as bigint it is 4294967294, beyond int.
    QTest::newRow("bigint times int")
        << "SELECT CAST(n AS bigint) * 2 FROM notes WHERE id = 3" << QStringList{"4294967294"};
    // 1 - (-2147483648) = 2147483649, one past what int holds.
    QTest::newRow("one less than bigint")
        << "SELECT 1 - CAST(-2147483648 AS bigint)" << QStringList{"2147483649"};
    QTest::newRow("sum over bigint") << "SELECT SUM(CAST(n AS bigint)) FROM notes WHERE id IN (3, 4)"
                                     << QStringList{"4294967294"};
    // The same value as "bigint plus one", kept as int, must fail.
    QTest::newRow("int still overflows") << "SELECT n + 1 FROM notes WHERE id = 3" << kRefused;

    // LIKE has no escape character unless ESCAPE names one.
    QTest::newRow("backslash is a character")
        << "SELECT id FROM notes WHERE body LIKE 'C:\\%' ORDER BY id" << QStringList{"1"};
    // 'ab\' is the only body that ends in a backslash.
    QTest::newRow("trailing backslash") << "SELECT id FROM notes WHERE body LIKE '%\\'" << QStringList{"2"};
    QTest::newRow("not like with backslash")
        << "SELECT id FROM notes WHERE body NOT LIKE 'C:\\%' AND id IN (1, 5)" << QStringList{"5"};
    // With '!' as the escape, '![' is a plain '[', so the pattern is "b[" then anything, which
    // matches 'b[z]'.
    QTest::newRow("written escape") << "SELECT id FROM notes WHERE body LIKE 'b![%' ESCAPE '!'"
                                    << QStringList{"4"};

    // [ ] sets mean a set of characters wherever the pattern comes from.
    QTest::newRow("set in a literal") << "SELECT id FROM notes WHERE body LIKE '[zy]%'" << QStringList{"3"};
    // The pattern is '%[z]%' after joining, any body containing z: 'z1' and 'b[z]'.
    QTest::newRow("set through concatenation")
        << "SELECT id FROM notes WHERE body LIKE '%' + '[z]%' ORDER BY id" << QStringList{"3", "4"};
    // The first letters are C, a, z, b, C and Ç; leaving out a, b and z keeps rows 1, 5 and 6.
    QTest::newRow("negated set") << "SELECT id FROM notes WHERE body LIKE '[^abz]%' ORDER BY id"
                                 << QStringList{"1", "5", "6"};
    // The pattern's ç matches the capital Ç of 'Ção'.
    QTest::newRow("set beyond ASCII ignores case")
        << "SELECT id FROM notes WHERE body LIKE '[çx]_o'" << QStringList{"6"};
    // Two characters, the first y or z: only 'z1'.
    QTest::newRow("range") << "SELECT id FROM notes WHERE body LIKE '[y-z]_' ORDER BY id" << QStringList{"3"};
    // A set that only appears while the statement runs cannot be matched on PostgreSQL:
    // refused on both, where a pattern without one still runs.
    QTest::newRow("set from a column")
        << "SELECT a.id FROM notes a, notes b WHERE b.id = 4 AND a.body LIKE SUBSTRING(b.body, 2, 3) + '%'"
        << kRefused;
    // RIGHT('z1', 1) is '1', so the pattern is '%1%', which only 'z1' matches.
    QTest::newRow("pattern from a column") << "SELECT a.id FROM notes a, notes b WHERE b.id = 3 AND a.body "
                                              "LIKE '%' + RIGHT(b.body, 1) + '%' ORDER BY a.id"
                                           << QStringList{"3"};
}

// A row marked refused must throw OrvaneError; any other row must give exactly the expected rows,
// and an OrvaneError then fails the row with its description instead of escaping the slot.
void TestTranslatorMeaning::serverAnswers()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    if (rows == kRefused) {
        QVERIFY_THROWS_EXCEPTION(OrvaneError, m_cn->execute(sql));
        return;
    }
    try {
        QCOMPARE(rowsOf(m_cn->execute(sql)), rows);
    } catch (const OrvaneError &e) {
        QFAIL(qPrintable(e.description()));
    }
}

// Inside "...", a doubled quote is one quote; inside [...], a doubled ] is one ]; and a " inside
// brackets is an ordinary character.
void TestTranslatorMeaning::quotedNameKeepsDoubledQuote()
{
    Recordset rs = m_cn->execute(QStringLiteral("SELECT 1 AS \"c\"\"d\", 2 AS [e]]f], 3 AS [G\"h]"));
    QCOMPARE(rs.columns(),
             (QStringList{QStringLiteral("c\"d"), QStringLiteral("e]f"), QStringLiteral("G\"h")}));
}

// Runs the whole class per back end and returns the sum of failures. PostgreSQL is skipped when no
// server is configured, except under CI, where its absence fails the run with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        if (backend == Backend::Postgres && !PgTestServer::fromEnvironment()) {
            if (PgTestServer::underCi()) {
                qCritical("FAIL: no PostgreSQL server (ORVANE_TEST_PG) under CI");
                return 1;
            }
            qWarning("SKIP: the PostgreSQL half needs ORVANE_TEST_PG");
            continue;
        }
        qInfo("=== back end: %s", qPrintable(backendName(backend)));
        TestTranslatorMeaning test(backend);
        // A fresh object per back end, so no fixture or connection carries over from one back end
        // to the next.
        failed += QTest::qExec(&test, argc, argv);
    }
    return failed;
}
#include "tst_TranslatorMeaning.moc"
