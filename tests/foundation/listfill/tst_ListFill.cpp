/*
 * Exercises the list-filling helpers against one read-only SQLite fixture under a Portugal
 * Portuguese default locale. It covers ListField and ListColumns formatting one value by list
 * type, ControlFill loading query rows into combo boxes and list widgets, SetComboDropDown sizing
 * and WindowTitles. initTestCase builds the database and an unopened Connection. init opens that
 * connection when needed and routes every ReporterClient report into m_reports, so each case can
 * assert exactly how many reports it raised; cleanup detaches the sink again. Two anonymous
 * helpers build a control that already holds one stale item and flatten a control's items to
 * "text:data" strings for comparison.
 */
#include "foundation/db/Connection.h"
#include "foundation/db/ListField.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/ListFill.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QLocale>
#include <QTest>
#include <memory>

using namespace orvane;
using orvane::test::TestDatabase;
using orvane::test::TestEnv;

namespace {

// tbUsers gets one row with a null username (user 3) and one with a null cliente_main_id (user 2),
// which drive ControlFill's skip rules. tbValores is created here with a single row whose columns
// each hit one formatting path; z is null. tbUsers itself must already exist in the database
// TestDatabase creates.
const QString kFixture = QStringLiteral(
    "INSERT INTO tbUsers (user_id, username, cliente_main_id) VALUES"
    " (1, 'carla', 10), (2, 'ana', NULL), (3, NULL, 30), (4, 'bruno', 40);"
    "CREATE TABLE tbValores (d TEXT, n REAL, neg REAL, pct REAL, whole REAL, s TEXT, z REAL);"
    "INSERT INTO tbValores VALUES ('2008-03-15 14:05:09', 1234.567, -1234.5, 0.125, 1234.6, 'abc', NULL);");

// "text:data" for every item, in order.
QStringList items(QWidget *w)
{
    QStringList out;
    // Widgets of any other type give an empty list, so a case expecting items fails instead of
    // passing unnoticed.
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i) + QLatin1Char(':') + combo->itemData(i).toString();
    } else if (auto *list = qobject_cast<QListWidget *>(w)) {
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text() + QLatin1Char(':') + list->item(i)->data(Qt::UserRole).toString();
    }
    return out;
}

// Each control starts with the item "antigo" carrying 99. "antigo:99" in a result therefore shows
// that ControlFill either appended without clearing or left the control alone.
std::unique_ptr<QWidget> makeControl(bool combo)
{
    std::unique_ptr<QWidget> w;
    if (combo) {
        auto *c = new QComboBox;
        c->addItem(QStringLiteral("antigo"), 99);
        w.reset(c);
    } else {
        auto *l = new QListWidget;
        // Constructing the item with the list as parent inserts it and hands ownership to the
        // list.
        auto *item = new QListWidgetItem(QStringLiteral("antigo"), l);
        item->setData(Qt::UserRole, 99);
        w.reset(l);
    }
    return w;
}

} // namespace

class TestListFill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listField_data();
    void listField();
    void listFieldShapes_data();
    void listFieldShapes();
    void listFieldReports_data();
    void listFieldReports();

    void controlFill_data();
    void controlFill();
    void controlFillFailures_data();
    void controlFillFailures();

    void comboDropDown_data();
    void comboDropDown();
    void windowTitles();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_cn;
    std::unique_ptr<ScriptedUi> m_ui;
    // Each entry is the argument list one report handed to the sink; the assertions read elements
    // 2 and 3 as module and routine and element 4 as the message.
    QList<QStringList> m_reports;
};

void TestListFill::initTestCase()
{
    // The expected strings use '.' grouping, ',' decimals and day-month-year order, so the default
    // must be set before anything is formatted.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    // The cases only read, so one database serves them all.
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, kFixture);
    // Created closed; init opens it on first use and again after a case has closed it.
    m_cn = std::make_unique<Connection>();
}

void TestListFill::cleanupTestCase()
{
    // Torn down in reverse order of creation: the connection before its database, the database
    // before the environment that holds its files.
    m_cn.reset();
    m_db.reset();
    m_env.reset();
}

void TestListFill::init()
{
    // controlFillFailures closes the shared connection, and reopening here keeps later cases
    // independent of that.
    if (!m_cn->isOpen())
        m_cn->open(m_db->licString());
    m_ui = std::make_unique<ScriptedUi>();
    m_reports.clear();
    ReporterClient::setSink([this](const QStringList &args) { m_reports << args; });
}

void TestListFill::cleanup()
{
    // Detached so that reports raised between cases are not collected into m_reports.
    ReporterClient::setSink({});
    m_ui.reset();
}

// ---------------------------------------------------------------------------------------------
// ListField

void TestListFill::listField_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("listType");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1 date") << "d" << 1 << "15-03-2008";
    QTest::newRow("2 number") << "n" << 2 << "1.234,57";
    // Type 2 puts a space after the minus, while type 4 keeps it against the digits: -1234.5 gives
    // "- 1.234,50" and "€ -1.234,50".
    QTest::newRow("2 negative") << "neg" << 2 << "- 1.234,50";
    QTest::newRow("3 text") << "s" << 3 << "abc";
    // Type 3 prints the number unformatted, with only the locale's decimal comma: 1234.567 gives
    // "1234,567".
    QTest::newRow("3 number unformatted") << "n" << 3 << "1234,567";
    QTest::newRow("4 euro") << "n" << 4 << "€ 1.234,57";
    QTest::newRow("4 euro negative") << "neg" << 4 << "€ -1.234,50";
    QTest::newRow("5 percent") << "pct" << 5 << "12,50 %";
    // 1234.6 rounded to a whole number gives 1.235.
    QTest::newRow("6 whole") << "whole" << 6 << "1.235";
    QTest::newRow("7 date and time") << "d" << 7 << "15-03-2008 14:05:09";
    QTest::newRow("8 ISO date") << "d" << 8 << "2008-03-15";
    // An unknown type gives an empty string. A null value or a column the recordset lacks gives a
    // single space whatever the type, and the column lookup ignores case.
    QTest::newRow("unknown type") << "s" << 9 << "";
    QTest::newRow("null value") << "z" << 2 << " ";
    QTest::newRow("null value, unknown type") << "z" << 9 << " ";
    QTest::newRow("column not returned") << "descrit" << 3 << " ";
    QTest::newRow("column in other case") << "S" << 3 << "abc";
}

void TestListFill::listField()
{
    QFETCH(QString, column);
    QFETCH(int, listType);
    QFETCH(QString, expected);

    // Every row reads the same single tbValores row and must raise no report.
    const Recordset rs = m_cn->execute(QStringLiteral("SELECT * FROM tbValores"));
    QCOMPARE(ListField(rs, column, listType), expected);
    QVERIFY(m_reports.isEmpty());
}

// Whole numbers and dates have a short way of their own; it must give what the pictures give.
void TestListFill::listFieldShapes_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("listType");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole 0") << "0" << 6 << "0";
    QTest::newRow("whole 999") << "999" << 6 << "999";
    QTest::newRow("whole 1000") << "1000" << 6 << "1.000";
    QTest::newRow("whole negative") << "-1234567" << 6 << "-1.234.567";
    QTest::newRow("whole real") << "1234.0" << 6 << "1.234";
    // Halves round away from zero (2.5 to 3, -2.5 to -3), and -0.4 prints as "0" with no minus
    // sign.
    QTest::newRow("whole real half up") << "2.5" << 6 << "3";
    QTest::newRow("whole real half, negative") << "-2.5" << 6 << "-3";
    QTest::newRow("whole negative shown as zero") << "-0.4" << 6 << "0";
    // 9007199254740993 comes out as ...992, so whole values pass through a double.
    QTest::newRow("whole beyond a double's digits") << "9007199254740993" << 6 << "9.007.199.254.740.992";
    QTest::newRow("whole from text") << "'12'" << 6 << "12";
    QTest::newRow("date and time at midnight") << "'2008-03-15'" << 7 << "15-03-2008 00:00:00";
    QTest::newRow("date of a date and time") << "'2008-03-15 14:05:09'" << 1 << "15-03-2008";
    QTest::newRow("ISO date") << "'2008-03-05 14:05:09'" << 8 << "2008-03-05";
    QTest::newRow("year below 1000") << "'0999-01-02 03:04:05'" << 7 << "02-01-0999 03:04:05";
    QTest::newRow("text that is no date") << "'abc'" << 1 << "abc";
    // 1900-01-01 at midnight counts as an empty date and shows a single space under the date
    // types. With a time part, or under type 3, it is printed as a value.
    QTest::newRow("empty date kept as 1900") << "'1900-01-01 00:00:00'" << 7 << " ";
    QTest::newRow("empty date kept as 1900, day only") << "'1900-01-01'" << 1 << " ";
    QTest::newRow("1900 with a time is a date") << "'1900-01-01 10:00:00'" << 7 << "01-01-1900 10:00:00";
    QTest::newRow("1900 as text in a text column") << "'1900-01-01 00:00:00'" << 3 << "1900-01-01 00:00:00";
}

void TestListFill::listFieldShapes()
{
    QFETCH(QString, expression);
    QFETCH(int, listType);
    QFETCH(QString, expected);

    // A SELECT without FROM gives exactly one row with the single column v.
    const Recordset rs = m_cn->execute(QStringLiteral("SELECT ") + expression + QStringLiteral(" AS v"));
    QCOMPARE(ListField(rs, QStringLiteral("v"), listType), expected);
    // The uppercase "V" and the missing "absent" column check that ListColumns matches names
    // without case and agrees with ListField, giving " " for the column it cannot find.
    const ListColumns columns(rs, {{QStringLiteral("V"), listType}, {QStringLiteral("absent"), listType}});
    QCOMPARE(columns.texts(rs), (QStringList{expected, QStringLiteral(" ")}));
    QVERIFY(m_reports.isEmpty());
}

void TestListFill::listFieldReports_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("listType");
    QTest::addColumn<int>("number");

    // Both failures make ListField return a null QString and raise exactly one report, whose
    // message starts with the given number.
    QTest::newRow("no current row") << "SELECT * FROM tbValores WHERE 1 = 0"
                                    << "s" << 3 << 3021;
    QTest::newRow("text as whole number") << "SELECT * FROM tbValores"
                                          << "s" << 6 << 13;
}

void TestListFill::listFieldReports()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(int, listType);
    QFETCH(int, number);

    const Recordset rs = m_cn->execute(sql);
    QCOMPARE(ListField(rs, column, listType), QString());
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports[0].mid(2, 2), (QStringList{"modData", "ListField"}));
    QVERIFY2(m_reports[0][4].startsWith(QStringLiteral("Error Number = %1 | Description = ").arg(number)),
             qPrintable(m_reports[0][4]));
}

// ---------------------------------------------------------------------------------------------
// ControlFill

void TestListFill::controlFill_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("textColumn");
    QTest::addColumn<QString>("idColumn");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<QStringList>("expected");

    const QString users = QStringLiteral("SELECT * FROM tbUsers ORDER BY username");
    const QString none = QStringLiteral("SELECT * FROM tbUsers WHERE user_id = 0");
    // The null-username row is skipped and the rest keep the query's order.
    QTest::newRow("query order, null text skipped")
        << users << "username"
        << "user_id" << true << QStringList{"ana:2", "bruno:4", "carla:1"};
    // User 2's null id is skipped, so ordering by user_id leaves the ids 10 and 40.
    QTest::newRow("null id skipped")
        << "SELECT username, cliente_main_id AS cid FROM tbUsers ORDER BY user_id"
        << "username"
        << "cid" << true << QStringList{"carla:10", "bruno:40"};
    QTest::newRow("appends when not cleared")
        << users << "username"
        << "user_id" << false << QStringList{"antigo:99", "ana:2", "bruno:4", "carla:1"};
    QTest::newRow("no rows, cleared") << none << "username"
                                      << "user_id" << true << QStringList{};
    QTest::newRow("no rows, kept") << none << "username"
                                   << "user_id" << false << QStringList{"antigo:99"};
    QTest::newRow("text column in other case") << users << "Username"
                                               << "user_id" << true << QStringList{};
    QTest::newRow("id column in other case") << users << "username"
                                             << "USER_ID" << true << QStringList{};
}

void TestListFill::controlFill()
{
    QFETCH(QString, sql);
    QFETCH(QString, textColumn);
    QFETCH(QString, idColumn);
    QFETCH(bool, clearFirst);
    QFETCH(QStringList, expected);

    // Each row runs once on a combo box and once on a list widget, each time with a fresh control.
    for (const bool combo : {true, false}) {
        const std::unique_ptr<QWidget> control = makeControl(combo);
        ControlFill(control.get(), sql, textColumn, idColumn, *m_cn, clearFirst);
        QCOMPARE(items(control.get()), expected);
    }
    QVERIFY(m_reports.isEmpty());
}

void TestListFill::controlFillFailures_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("reported");

    // Although clearFirst is true, a failing statement leaves the stale item in place.
    QTest::newRow("bad statement leaves the list")
        << "SELECT * FROM tbNada" << false << QStringList{"antigo:99"} << true;
    // The CASE turns user 4's uid into 'x', so the fill fails on the third row, after users 1 and
    // 2 were added; their items stay.
    QTest::newRow("items before the error stay")
        << "SELECT username, CASE WHEN user_id = 4 THEN 'x' ELSE user_id END AS uid FROM tbUsers"
           " WHERE username IS NOT NULL ORDER BY user_id"
        << false << QStringList{"carla:1", "ana:2"} << true;
    QTest::newRow("closed connection is not reported")
        << "SELECT * FROM tbUsers" << true << QStringList{"antigo:99"} << false;
}

void TestListFill::controlFillFailures()
{
    QFETCH(QString, sql);
    QFETCH(bool, closeFirst);
    QFETCH(QStringList, expected);
    QFETCH(bool, reported);

    // Closed once for both control kinds; init reopens the connection for the next case.
    if (closeFirst)
        m_cn->close();
    for (const bool combo : {true, false}) {
        // Cleared for each control kind, so the count belongs to one ControlFill call.
        m_reports.clear();
        const std::unique_ptr<QWidget> control = makeControl(combo);
        ControlFill(control.get(), sql, QStringLiteral("username"), QStringLiteral("uid"), *m_cn, true);
        QCOMPARE(items(control.get()), expected);
        QCOMPARE(m_reports.size(), reported ? 1 : 0);
        if (reported) {
            // ControlFill reports under its own names, and its message does not use the "Error
            // Number" prefix that ListField's reports carry.
            QCOMPARE(m_reports[0].mid(0, 4),
                     (QStringList{"ControlFill", "ControlFill", "modControlFill", "ControlFill"}));
            QVERIFY(!m_reports[0][4].trimmed().isEmpty());
            QVERIFY(!m_reports[0][4].startsWith(QStringLiteral("Error Number")));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// SetComboDropDown and WindowTitles

void TestListFill::comboDropDown_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("listWidth");

    QTest::newRow("twice the width") << 200 << 25 << 2.0 << 400;
    QTest::newRow("own width") << 150 << 25 << 1.0 << 150;
    // 101 × 1.5 = 151.5, which rounds to 152.
    QTest::newRow("rounded") << 101 << 10 << 1.5 << 152;
}

void TestListFill::comboDropDown()
{
    QFETCH(int, width);
    QFETCH(int, rows);
    QFETCH(double, factor);
    QFETCH(int, listWidth);

    QComboBox combo;
    combo.resize(width, 24);
    SetComboDropDown(&combo, rows, factor);
    QCOMPARE(combo.maxVisibleItems(), rows);
    QCOMPARE(combo.view()->minimumWidth(), listWidth);
    // Only the popup view's minimum width grows; the combo keeps its own width.
    QCOMPARE(combo.width(), width);
}

void TestListFill::windowTitles()
{
    // Only "titled" should be listed: "untitled" is shown with no title and "hidden" has a title
    // but is never shown.
    QWidget titled, untitled, hidden;
    titled.setWindowTitle(QStringLiteral("Registo de Chamadas"));
    hidden.setWindowTitle(QStringLiteral("Escondida"));
    titled.show();
    untitled.show();
    QCOMPARE(WindowTitles(), QStringList{QStringLiteral("Registo de Chamadas")});
}

QTEST_MAIN(TestListFill)
#include "tst_ListFill.moc"
