/*
 * Tests CustomerSql::listRows, which runs a statement and returns a text and numeric id for each
 * row, or nullopt when the statement does not run. All cases share one database and one
 * connection; init reopens the connection if an earlier case closed it and installs a
 * ReporterClient sink that collects reports into m_reports, and cleanup removes the sink. Each
 * case compares the flattened result and the number of reports.
 */
#include "customers/CustomerSql.h"
#include "foundation/db/Connection.h"
#include "foundation/errors/ReporterClient.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QTest>
#include <memory>

using namespace orvane;
using orvane::test::TestDatabase;
using orvane::test::TestEnv;

namespace {

// Row 3 has a null username and row 2 a null customer id; only username and user_id are listed, so
// row 3 exercises the null skipping.
const QString kFixture =
    QStringLiteral("INSERT INTO tbUsers (user_id, username, cliente_main_id) VALUES"
                   " (1, 'carla', 10), (2, 'ana', NULL), (3, NULL, 30), (4, 'bruno', 40);");

// "text:id" per entry; "nullopt" when the statement did not run.
QStringList shown(const std::optional<QList<CustomerSql::ListRow>> &rows)
{
    // A single nullopt entry keeps a statement that did not run distinct from an empty result.
    if (!rows)
        return {QStringLiteral("nullopt")};
    QStringList out;
    for (const CustomerSql::ListRow &row : *rows)
        out << row.text + QLatin1Char(':') + QString::number(row.id);
    return out;
}

} // namespace

// The entries of the record windows' lists, read without any window.
class TestCustomerSql : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listRows_data();
    void listRows();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_cn;
    std::unique_ptr<ScriptedUi> m_ui;
    QList<QStringList> m_reports;
};

void TestCustomerSql::initTestCase()
{
    // The cases only read, so one database serves them all.
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, kFixture);
    m_cn = std::make_unique<Connection>();
}

void TestCustomerSql::cleanupTestCase()
{
    m_cn.reset();
    m_db.reset();
    m_env.reset();
}

void TestCustomerSql::init()
{
    // The closed-connection case closes the shared connection, so without reopening every later
    // case would see nullopt.
    if (!m_cn->isOpen())
        m_cn->open(m_db->licString());
    m_ui = std::make_unique<ScriptedUi>();
    m_reports.clear();
    ReporterClient::setSink([this](const QStringList &args) { m_reports << args; });
}

void TestCustomerSql::cleanup()
{
    // The sink captures this, so it is removed before the test object could go away.
    ReporterClient::setSink({});
    m_ui.reset();
}

void TestCustomerSql::listRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("idColumn");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("reported");

    const QString users = QStringLiteral("SELECT username, user_id AS uid FROM tbUsers ORDER BY user_id");
    QTest::newRow("rows with a null are skipped")
        << users << "uid" << false << QStringList{"carla:1", "ana:2", "bruno:4"} << false;
    // The id column is matched case-sensitively: UID yields no entries and no report.
    QTest::newRow("a column name in another case gives no entries")
        << users << "UID" << false << QStringList{} << false;
    QTest::newRow("no rows") << "SELECT username, user_id AS uid FROM tbUsers WHERE user_id = 0"
                             << "uid" << false << QStringList{} << false;
    // A failing statement gives nullopt and files exactly one report.
    QTest::newRow("a statement that fails keeps the list")
        << "SELECT * FROM tbNada"
        << "uid" << false << QStringList{"nullopt"} << true;
    // Row 3 is filtered out, so rows 1 and 2 give entries, row 4's id x stops the list there and
    // is reported once.
    QTest::newRow("entries stop before a key that is not a number")
        << "SELECT username, CASE WHEN user_id = 4 THEN 'x' ELSE user_id END AS uid FROM tbUsers"
           " WHERE username IS NOT NULL ORDER BY user_id"
        << "uid" << false << QStringList{"carla:1", "ana:2"} << true;
    // On a closed connection the result is nullopt but nothing is reported.
    QTest::newRow("a closed connection is not reported")
        << users << "uid" << true << QStringList{"nullopt"} << false;
}

void TestCustomerSql::listRows()
{
    QFETCH(QString, sql);
    QFETCH(QString, idColumn);
    QFETCH(bool, closeFirst);
    QFETCH(QStringList, expected);
    QFETCH(bool, reported);

    if (closeFirst)
        m_cn->close();
    QCOMPARE(shown(CustomerSql::listRows(*m_cn, sql, QStringLiteral("username"), idColumn)), expected);
    QCOMPARE(m_reports.size(), reported ? 1 : 0);
    // The report's arguments must name ControlFill.
    if (reported)
        QVERIFY(m_reports.at(0).contains(QStringLiteral("ControlFill")));
}

QTEST_GUILESS_MAIN(TestCustomerSql)
#include "tst_CustomerSql.moc"
