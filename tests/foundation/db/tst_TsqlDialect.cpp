// The T-SQL dialect renders what the server runs: a statement translated through it keeps
// its meaning on the server (TOP stays TOP, "^" stays exclusive or, sizes stay on types).
#include "foundation/db/TsqlTranslator.h"

#include <QtTest>

using namespace orvane;

// Translates T-SQL through the SQL Server dialect and checks the text that comes out, plus how
// single type names are read.
class TestTsqlDialect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverForm_data();
    void serverForm();
    void typesParsedOnce_data();
    void typesParsedOnce();
};

// Pairs of T-SQL input and the exact text the dialect must produce. Binary operators come back in
// parentheses, CAST becomes CONVERT with style 0, GETDATE() becomes a style-120 literal of the
// time given to the translator, a "quoted" alias becomes [bracketed], and BEGIN TRAN becomes BEGIN
// TRANSACTION.
void TestTsqlDialect::serverForm_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("server");

    QTest::newRow("TOP and bracketed names") << "SELECT TOP 5 [user_id] FROM tbUsers ORDER BY username"
                                             << "SELECT TOP 5 [user_id] FROM tbUsers ORDER BY username";
    QTest::newRow("bit operators") << "SELECT 5 ^ 3, 5 & 3, 5 | 3, ~1"
                                   << "SELECT (5 ^ 3), (5 & 3), (5 | 3), ~1";
    QTest::newRow("casts keep their sizes")
        << "SELECT CAST(n AS varchar(10)), CONVERT(datetime, '2026-03-05', 102), CAST(r AS decimal(9, 2))"
        << "SELECT CONVERT(varchar(10), n, 0), CONVERT(datetime, '2026-03-05', 102), CONVERT(decimal(9, 2), "
           "r, 0)";
    QTest::newRow("functions keep their names") << "SELECT ISNULL(a, 0), LEN(b), CHARINDEX('x', b), "
                                                   "SUBSTRING(b, 1, 2), RIGHT(b, 1), DATEDIFF(day, d, e)"
                                                << "SELECT ISNULL(a, 0), LEN(b), CHARINDEX('x', b), "
                                                   "SUBSTRING(b, 1, 2), RIGHT(b, 1), DATEDIFF(day, d, e)";
    // The time passed to translateStatement, 2026-03-05 14:30, is written into the statement in
    // place of the call.
    QTest::newRow("the clock is the statement's")
        << "SELECT GETDATE() - 1"
        << "SELECT (CONVERT(datetime, N'2026-03-05 14:30:00', 120) - 1)";
    QTest::newRow("texts join with +") << "SELECT 'a' + b + 'c'"
                                       << "SELECT (('a' + b) + 'c')";
    QTest::newRow("quoted names keep their quotes") << "SELECT 1 AS \"c\"\"d\""
                                                    << "SELECT 1 AS [c\"d]";
    QTest::newRow("LIKE and its escape") << "SELECT id FROM t WHERE b NOT LIKE '%[z]' + c ESCAPE '!'"
                                         << "SELECT id FROM t WHERE b NOT LIKE ('%[z]' + c) ESCAPE '!'";
    QTest::newRow("session variables") << "SELECT @@IDENTITY AS last, @@TRANCOUNT"
                                       << "SELECT @@IDENTITY AS last, @@TRANCOUNT";
    QTest::newRow("transaction") << "BEGIN TRAN"
                                 << "BEGIN TRANSACTION";
}

// A statement that is a transaction command is compared through its transaction text; every other
// statement through its text.
void TestTsqlDialect::serverForm()
{
    QFETCH(QString, tsql);
    QFETCH(QString, server);
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 30));
    TsqlTranslator translator(Dialect::sqlServer());
    const TsqlTranslation t = translator.translateStatement(tsql, now);
    QCOMPARE(t.transaction.isEmpty() ? t.text : t.transaction, server);
}

// Each row is a type name with its size arguments as texts, and the kind, size and scale parse
// must give; e.g. money gives decimal 19,4 and MAX gives size 0.
void TestTsqlDialect::typesParsedOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("scale");

    QTest::newRow("unsized varchar keeps 30") << "varchar" << QStringList{} << int(TsqlType::Text) << 30 << 0;
    QTest::newRow("varchar(MAX)") << "NVARCHAR" << QStringList{"MAX"} << int(TsqlType::Text) << 0 << 0;
    QTest::newRow("sysname") << "sysname" << QStringList{} << int(TsqlType::Text) << 128 << 0;
    QTest::newRow("decimal defaults") << "decimal" << QStringList{} << int(TsqlType::Decimal) << 18 << 0;
    QTest::newRow("numeric(9,2)") << "numeric" << QStringList{"9", "2"} << int(TsqlType::Decimal) << 9 << 2;
    QTest::newRow("money") << "money" << QStringList{} << int(TsqlType::Decimal) << 19 << 4;
    QTest::newRow("smalldatetime") << "smalldatetime" << QStringList{} << int(TsqlType::DateTime) << 0 << 0;
    QTest::newRow("unknown") << "xml" << QStringList{} << int(TsqlType::Unsupported) << 0 << 0;
}

// kind is compared as an int because the data column holds an int.
void TestTsqlDialect::typesParsedOnce()
{
    QFETCH(QString, name);
    QFETCH(QStringList, sizes);
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(int, scale);
    const TsqlType t = TsqlType::parse(name, sizes);
    QCOMPARE(int(t.kind), kind);
    QCOMPARE(t.size, size);
    QCOMPARE(t.scale, scale);
}

QTEST_GUILESS_MAIN(TestTsqlDialect)
#include "tst_TsqlDialect.moc"
