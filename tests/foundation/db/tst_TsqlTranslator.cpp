// T-SQL as the application writes it, run on SQLite: each case checks the rows that come
// back, not the rewritten text.
#include "SqliteFixture.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"

#include <QtTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Month and day below ten, so an unpadded date text would sort wrongly.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 30, 0));

// The day-boundary expression the queues build from the server clock.
const QString kTodayEnd = QStringLiteral(
    "CONVERT(DATETIME, CAST(YEAR(GETDATE()) as varchar) + '-' + CAST(MONTH(GETDATE()) as varchar) + '-' + "
    "CAST(DAY(GETDATE()) as varchar) + ' 23:59:59',102)");

// Identity keys follow insertion order, so the tbAssist rows are requests 1 to 10 ('oito' is 8)
// and the users are 1 to 3. Edge rows: request 8 reported exactly at 23:59:59 of kNow's day, a
// booking at 23:59:30, a booking for request 99, which does not exist, and phone numbers padded
// with blanks.
const char *const kBaseData = R"(
INSERT INTO notes (id, body, n, r) VALUES (1, 'alpha', 5, 2.5), (2, 'Beta', 7, NULL), (3, NULL, NULL, NULL),
                                          (4, '12', 3, 0.5);
INSERT INTO tbUsers (username, nome) VALUES ('ana', 'Ana Sousa'), ('Rui', 'Rui Lopes'), ('O''Neil', 'Jo O''Neil');
INSERT INTO tbAssist (descrit, closed, software, presente, terceiros, tecnico, date_reported, date_agendado,
                      date_for_close) VALUES
 ('um',     0, NULL, NULL, 0, 'Ana', '2026-03-04 09:00:00', '2026-03-05 10:00:00', '2026-03-06 00:00:00'),
 ('dois',   0, 0,    0,    0, 'Rui', '2026-03-06 09:00:00', '2026-03-06 09:00:00', '2026-03-09 00:00:00'),
 ('tres',   0, NULL, NULL, 1, 'Rui', '2026-03-01 08:00:00', NULL,                  '2026-03-01 12:00:00'),
 ('quatro', 0, 1,    NULL, 0, 'Rui', '2026-03-02 08:00:00', NULL,                  '2026-03-03 00:00:00'),
 ('cinco',  0, NULL, 1,    0, 'Rui', '2026-03-02 09:00:00', NULL,                  '2026-03-04 00:00:00'),
 ('seis',   1, NULL, NULL, 0, 'Ana', '2026-01-10 08:00:00', NULL,                  '2026-02-01 00:00:00'),
 ('sete',   1, NULL, NULL, 0, 'Ana', '2026-01-11 08:00:00', NULL,                  '2026-02-02 00:00:00'),
 ('oito',   0, 0,    0,    0, 'Rui', '2026-03-05 23:59:59', '2026-03-05 23:59:59', '2026-03-07 00:00:00'),
 ('nove',   0, NULL, NULL, 0, 'Ana', '2026-03-05 08:00:00', '2026-03-05 00:00:00', '2026-03-08 00:00:00'),
 ('dez',    0, NULL, NULL, 0, 'Rui', '2026-03-05 12:00:00', '2026-03-10 08:00:00', '2026-03-12 00:00:00');
INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES
 (1,  '2026-03-05 09:00:00', 'Ana', 30),
 (1,  '2026-03-05 23:59:30', 'Ana', 5),
 (99, '2026-03-05 10:00:00', 'Ana', 15),
 (3,  '2026-03-04 10:00:00', 'Ana', 20),
 (3,  '2026-03-05 11:00:00', NULL,  10),
 (3,  '2026-03-05 12:00:00', 'Rui', -7);
INSERT INTO tbContactos VALUES (1, 'Cliente A', 'CHA'), (2, 'Cliente B', 'CHB');
INSERT INTO tbContactos_Telefones VALUES (1, ' 912345678 '), (2, '219999999');
INSERT INTO tbRDIS_Server (data, Call_From, recebida) VALUES
 ('2026-03-05 08:00:00', '912345678  ', 0),
 ('2026-03-05 23:59:59', '000', 0),
 ('2026-03-04 10:00:00', '219999999', 1),
 ('2026-03-05 00:00:00', '219999999', 1);
INSERT INTO tbClients (cliente_main_id, host, ip) VALUES (1, NULL, NULL), (1, 'pc1', NULL), (1, 'pc2', '10.0.0.2'),
                                                       (1, NULL, '10.0.0.9'), (2, 'other', NULL);
)";

// The single column `column` of every row, joined with ",".
QString columnList(Recordset rs, const QString &column)
{
    // The Recordset is taken by value and walked to its end; each cell is written the way cellText
    // formats it.
    QStringList out;
    while (!rs.eof()) {
        out << cellText(rs.field(column));
        rs.moveNext();
    }
    return out.join(QLatin1Char(','));
}

// How the application writes a text literal: apostrophes as ' + CHAR(39) + '.
QString trtfLiteral(const QString &text)
{
    // E.g. O'Brien becomes 'O' + CHAR(39) + 'Brien'; a text of only apostrophes becomes empty
    // pieces joined by CHAR(39).
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("' + CHAR(39) + '"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Standard doubling: O'Brien becomes 'O''Brien'; callers add the N prefix when they want one.
QString doubledLiteral(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// Runs once per back end: the same statements must give the same rows on both.
class TestTsqlTranslator : public QObject {
    Q_OBJECT
public:
    // The back end chosen by main; every fixture the tests build uses it.
    explicit TestTsqlTranslator(Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void statementForms_data();
    void statementForms();
    void requestQueues_data();
    void requestQueues();
    void dailyStatistics_data();
    void dailyStatistics();
    void callLog();
    void computerNames();
    void statementErrors_data();
    void statementErrors();

    void identityPerTable();
    void getdateIsReadAtEveryRun();
    void getdateIsOnePerStatement();
    void hostileTextRoundTrips_data();
    void hostileTextRoundTrips();

private:
    Backend m_backend;
    std::unique_ptr<MiniDatabase> m_fixture;
    std::unique_ptr<Connection> m_cn;
    // Installed as the global clock for the whole run; getdateIsOnePerStatement swaps it out for a
    // while and restores it.
    std::unique_ptr<ManualClock> m_clock;
};

// The clock is installed before the fixture and connection are made, so anything that reads it
// during setup sees kNow.
void TestTsqlTranslator::initTestCase()
{
    m_clock = std::make_unique<ManualClock>(kNow);
    setClock(m_clock.get());
    m_fixture = std::make_unique<MiniDatabase>(m_backend, QString::fromUtf8(kBaseData));
    m_cn = std::make_unique<Connection>();
    m_cn->open(m_fixture->connectionString());
}

void TestTsqlTranslator::cleanupTestCase()
{
    m_cn.reset();
    m_fixture.reset();
    setClock(nullptr);
}

// Runs before every test function and every data row; getdateIsReadAtEveryRun moves the clock
// forward 40 days and a minute, and without this reset the GETDATE rows that follow it would see
// that later time.
void TestTsqlTranslator::init()
{
    m_clock->set(kNow);
}

// Expected rows have their cells joined by '|', with NULL written as NULL.
void TestTsqlTranslator::statementForms_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("GETDATE is the local clock")
        << "SELECT GETDATE() as d" << QStringList{"2026-03-05 14:30:00"};
    QTest::newRow("star then GETDATE") << "SELECT *, GETDATE() as CDATA FROM notes WHERE id = 1"
                                       << QStringList{"1|alpha|5|2.5|2026-03-05 14:30:00"};
    QTest::newRow("CONVERT 102 pads short parts")
        << "SELECT CONVERT(DATETIME, '2026-3-5 0:0:0', 102) as d" << QStringList{"2026-03-05 00:00:00"};
    QTest::newRow("CONVERT 102 dotted date")
        << "SELECT CONVERT(DATETIME,'2026.03.05',102)" << QStringList{"2026-03-05 00:00:00"};
    QTest::newRow("day end built from GETDATE")
        << "SELECT " + kTodayEnd + " as d" << QStringList{"2026-03-05 23:59:59"};
    // The word right after is the ')as' with no blank; the values are 2026, 3 + 1 = 4, 5 * 2 = 10
    // and '5'.
    QTest::newRow("parts of GETDATE, a word right after")
        << "SELECT YEAR(GETDATE())as y, MONTH(GETDATE()) + 1, DAY(GETDATE())*2, CAST(DAY(GETDATE()) as "
           "varchar)"
        << QStringList{"2026|4|10|5"};
    QTest::newRow("probe") << "SELECT @@TRANCOUNT as flTrans" << QStringList{"0"};
    QTest::newRow("TOP before ORDER BY")
        << "SELECT TOP 2 id FROM notes ORDER BY id DESC" << QStringList{"4", "3"};
    QTest::newRow("TOP with star and WHERE")
        << "SELECT TOP 1 * FROM notes WHERE n > 4 ORDER BY n" << QStringList{"1|alpha|5|2.5"};
    QTest::newRow("TOP inside a subquery") << "SELECT id FROM notes WHERE id IN (SELECT TOP 1 id FROM notes "
                                              "ORDER BY id DESC) OR id = 1 ORDER BY id"
                                           << QStringList{"1", "4"};
    QTest::newRow("texts join") << "SELECT 'a' + 'b' as x" << QStringList{"ab"};
    QTest::newRow("numbers add with precedence") << "SELECT 1 + 2 * 3 - 1 as x" << QStringList{"6"};
    QTest::newRow("text columns join")
        << "SELECT body + '-' + body FROM notes WHERE id = 1" << QStringList{"alpha-alpha"};
    QTest::newRow("number columns add")
        << "SELECT n + n, n + r FROM notes WHERE id = 1" << QStringList{"10|7.5"};
    // Row 4's body '12' next to a number is added as a number: 12 + 1 = 13.
    QTest::newRow("numeric text beside a number adds")
        << "SELECT body + 1 FROM notes WHERE id = 4" << QStringList{"13"};
    QTest::newRow("digits that could be a date are a number")
        << "SELECT '20260305' + 1" << QStringList{"20260306"};
    QTest::newRow("null in, null out")
        << "SELECT body + 'x', n + 1, 'x' + NULL, body + n FROM notes WHERE id = 3"
        << QStringList{"NULL|NULL|NULL|NULL"};
    QTest::newRow("CHAR(39) splices an apostrophe")
        << "SELECT 'O' + CHAR(39) + 'Brien' as x" << QStringList{"O'Brien"};
    QTest::newRow("CHAR beside a column")
        << "SELECT body + CHAR(33) FROM notes WHERE id = 2" << QStringList{"Beta!"};
    // '5' + '!' gives "5!", 42 + 1 gives 43, and 2.5 * 2 gives 5.
    QTest::newRow("CAST forms") << "SELECT CAST(n as varchar) + '!', CAST('42' as int) + 1, CAST('2.5' as "
                                   "float) * 2 FROM notes WHERE id = 1"
                                << QStringList{"5!|43|5"};
    QTest::newRow("CAST as datetime")
        << "SELECT CAST('2026-3-5' as datetime)" << QStringList{"2026-03-05 00:00:00"};
    QTest::newRow("YEAR MONTH DAY of a column") << "SELECT YEAR(date_reported), MONTH(date_reported), "
                                                   "DAY(date_reported) FROM tbAssist WHERE assist_id = 1"
                                                << QStringList{"2026|3|4"};
    QTest::newRow("ISNULL") << "SELECT ISNULL(body, 'vazio') FROM notes WHERE id = 3" << QStringList{"vazio"};
    QTest::newRow("Ltrim Rtrim") << "SELECT '[' + Ltrim(Rtrim('  x  ')) + ']'" << QStringList{"[x]"};
    // n is 5, 7, NULL and 3 in id order, giving small, big, none and small.
    QTest::newRow("CASE WHEN") << "SELECT CASE WHEN n > 5 THEN 'big' WHEN n is null THEN 'none' ELSE 'small' "
                                  "END as k FROM notes ORDER BY id"
                               << QStringList{"small", "big", "none", "small"};
    QTest::newRow("nested CASE with joins inside") << "SELECT CASE WHEN n is null THEN 'n/a' ELSE CASE WHEN "
                                                      "n > 4 THEN body + '+' ELSE '-' + body END END "
                                                      "FROM notes ORDER BY id"
                                                   << QStringList{"alpha+", "Beta+", "n/a", "-12"};
    // Notes 1 to 4 against users 1 to 3: note 4 finds no user and gets NULL.
    QTest::newRow("LEFT JOIN") << "SELECT notes.id, tbUsers.username FROM notes LEFT JOIN tbUsers ON "
                                  "notes.id = tbUsers.user_id ORDER BY "
                                  "notes.id"
                               << QStringList{"1|ana", "2|Rui", "3|O'Neil", "4|NULL"};
    QTest::newRow("LIKE pattern ignores ASCII case")
        << "SELECT id FROM notes WHERE body like '%LP%A%'" << QStringList{"1"};
    QTest::newRow("bracketed names") << "SELECT [user_id] FROM [tbUsers] WHERE [username] = 'Rui'"
                                     << QStringList{"2"};
    // n is 7 for id 2 and 3 for id 4; id 3's NULL n is neither equal nor unequal, so it drops out.
    QTest::newRow("not equal") << "SELECT id FROM notes WHERE n <> 5 ORDER BY id" << QStringList{"2", "4"};
    // Requests 2 (03-09), 9 (03-08, on the boundary) and 10 (03-12) are due on or after
    // 2026-03-08.
    QTest::newRow("compare with a date literal") << "SELECT assist_id FROM tbAssist WHERE date_for_close >= "
                                                    "CONVERT(DATETIME,'2026-03-08 00:00:00',102) "
                                                    "ORDER BY assist_id"
                                                 << QStringList{"2", "9", "10"};
    // From 03-04 09:00 to 03-05 14:30 one midnight is crossed, giving 1; 12-31 to 01-01 crosses
    // one month boundary, also 1.
    QTest::newRow("DATEDIFF counts day boundaries")
        << "SELECT DATEDIFF(day, date_reported, GETDATE()), DATEDIFF(month, '2025-12-31', '2026-01-01') FROM "
           "tbAssist WHERE assist_id = 1"
        << QStringList{"1|1"};
    // One month after Jan 31 is clamped to Feb 28, the end of the shorter month.
    QTest::newRow("DATEADD") << "SELECT DATEADD(day, 1, GETDATE()), DATEADD(month, 1, '2026-01-31')"
                             << QStringList{"2026-03-06 14:30:00|2026-02-28 00:00:00"};
    QTest::newRow("date plus days")
        << "SELECT GETDATE() + 1, date_reported + 1 FROM tbAssist WHERE assist_id = 1"
        << QStringList{"2026-03-06 14:30:00|2026-03-05 09:00:00"};
    QTest::newRow("Unicode literal") << "SELECT N'ção €😀' as x" << QStringList{"ção €😀"};
    QTest::newRow("literal holding SQL is left alone")
        << "SELECT 'a + b -- c /* d */ ; e [f] GETDATE() TOP 1 @@Identity CHAR(39)' as x"
        << QStringList{"a + b -- c /* d */ ; e [f] GETDATE() TOP 1 @@Identity CHAR(39)"};
    QTest::newRow("doubled apostrophe") << "SELECT 'it''s' as x" << QStringList{"it's"};
    QTest::newRow("comments are not text")
        << "SELECT id -- the key\nFROM notes /* all */ WHERE id = 2" << QStringList{"2"};
    // No and last are both key words in SQLite's grammar, yet here they must work as plain column
    // names.
    QTest::newRow("aliases no and last")
        << "SELECT COUNT(*) as no, MAX(id) as last FROM notes" << QStringList{"4|4"};
    QTest::newRow("LEN ignores trailing blanks") << "SELECT LEN('ab  '), LEN(N'çã')" << QStringList{"2|2"};
    QTest::newRow("LEFT the function") << "SELECT LEFT(body, 2) FROM notes WHERE id = 1" << QStringList{"al"};
    // n > -1 drops the NULL rows, and r < 1 keeps only row 4's 0.5 over row 1's 2.5.
    QTest::newRow("negative literal")
        << "SELECT id FROM notes WHERE n > -1 AND r < -(-1) ORDER BY id" << QStringList{"4"};
}

void TestTsqlTranslator::statementForms()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    QCOMPARE(rowsOf(m_cn->execute(sql)), rows);
}

// Each row is a queue query, the column to read, and that column's values joined by ','. Open
// requests (not closed, no software, not present) are 1, 2, 3, 8, 9 and 10.
void TestTsqlTranslator::requestQueues_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");

    const QString open =
        QStringLiteral(" AND closed = 0 AND (software is null OR software = 0) AND (presente is "
                       "null OR presente = 0)");
    // Of the open requests, those booked up to 23:59:59 today or not booked are 1, 3, 8 and 9; 8
    // is booked exactly at 23:59:59 and so qualifies.
    QTest::newRow("1 Pedidos Pendentes")
        << "SELECT * FROM vwAssist_software WHERE (date_agendado <= " + kTodayEnd +
               " OR date_agendado is null)" + open + " ORDER BY data_limite"
        << "assist_id"
        << "3,1,8,9";
    // Booked at or after 23:59:59 today: 2, 8 and 10. Request 8 sits on the boundary, so it shows
    // in both this queue and the first.
    QTest::newRow("2 Pedidos Agendados")
        << "SELECT * FROM vwAssist_software WHERE date_agendado >= " + kTodayEnd + open +
               " ORDER BY data_limite"
        << "assist_id"
        << "8,2,10";
    QTest::newRow("3 Os meus pendentes")
        << "SELECT * FROM vwAssist_software WHERE closed = 0 AND (software is null OR software = 0) AND "
           "(presente "
           "is null OR presente = 0) AND tecnico = 'Ana' ORDER BY data_limite"
        << "assist_id"
        << "1,9";
    QTest::newRow("4 Pendentes em Terceiros")
        << "SELECT * FROM vwAssist_software WHERE closed = 0 AND (software is null OR software = 0) AND "
           "(presente "
           "is null OR presente = 0) AND terceiros <> 0 ORDER BY data_limite"
        << "assist_id"
        << "3";
    QTest::newRow("5 Pendentes de Software") << "SELECT * FROM vwAssist_software WHERE closed = 0 AND "
                                                "software <> 0 AND (presente is null OR presente = "
                                                "0) ORDER BY data_limite"
                                             << "assist_id"
                                             << "4";
    QTest::newRow("6 Maquinas Presentes") << "SELECT * FROM vwAssist_software WHERE closed = 0 AND presente "
                                             "<> 0 AND (software is null OR software = "
                                             "0) ORDER BY data_limite"
                                          << "assist_id"
                                          << "5";
    QTest::newRow("7 Assistencias Concluidas")
        << "SELECT TOP 50 * FROM vwAssist_software WHERE closed <> 0 ORDER BY data_limite DESC"
        << "assist_id"
        << "7,6";
    // Open requests reported up to today's end: 1, 3, 8, 9 and 10, that is 5; request 2, reported
    // on 03-06, is the one C2 counts.
    QTest::newRow("C1") << "SELECT COUNT(*) as no FROM vwAssist_software WHERE  date_reported <= " +
                               kTodayEnd + open
                        << "no"
                        << "5";
    QTest::newRow("C2") << "SELECT COUNT(*) as no FROM vwAssist_software WHERE date_reported > " + kTodayEnd +
                               open
                        << "no"
                        << "1";
    QTest::newRow("C3")
        << "SELECT COUNT(*) as no FROM vwAssist_software WHERE closed = 0 AND (software is null OR "
           "software = 0) AND (presente is null OR presente = 0) AND tecnico = 'Ana'"
        << "no"
        << "2";
    QTest::newRow("C4")
        << "SELECT COUNT(*) as no FROM vwAssist_software WHERE closed = 0 AND (software is null OR "
           "software = 0) AND (presente is null OR presente = 0) AND terceiros <> 0 "
        << "no"
        << "1";
    QTest::newRow("C5")
        << "SELECT COUNT(*) as no FROM vwAssist_software WHERE closed = 0 AND software <> 0 AND "
           "(presente is null OR presente = 0)"
        << "no"
        << "1";
    QTest::newRow("C6")
        << "SELECT COUNT(*) as no FROM vwAssist_software WHERE closed = 0 AND (software is null OR "
           "software = 0) AND presente <> 0 "
        << "no"
        << "1";
    QTest::newRow("search by number") << "SELECT * FROM vwAssist_software WHERE assist_id = 8"
                                      << "descrit"
                                      << "oito";
}

void TestTsqlTranslator::requestQueues()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QCOMPARE(columnList(m_cn->execute(sql), column), expected);
}

// The technician text is spliced in after the column name; rows are
// id|date|duration|technician|request|description, sorted.
void TestTsqlTranslator::dailyStatistics_data()
{
    QTest::addColumn<QString>("technician");
    QTest::addColumn<QStringList>("rows");

    // A booking after 23:59:00 falls outside the day; a booking whose request is gone still shows.
    QTest::newRow("technician") << "= 'Ana'"
                                << QStringList{"1|2026-03-05 09:00:00|30|Ana|1|um",
                                               "3|2026-03-05 10:00:00|15|Ana|NULL|NULL"};
    QTest::newRow("no technician") << "is null" << QStringList{"5|2026-03-05 11:00:00|10|NULL|3|tres"};
}

// Besides the rows, each booking date must come back typed as QDateTime, not as text.
void TestTsqlTranslator::dailyStatistics()
{
    QFETCH(QString, technician);
    QFETCH(QStringList, rows);
    const QString sql =
        "SELECT tbAssist_Details.id, tbAssist_Details.data as data_detail, tbAssist_Details.duracao as "
        "duracao_detail, tbAssist_Details.tecnico as tecnico_detail, vwAssist_software.* FROM "
        "tbAssist_Details LEFT "
        "JOIN vwAssist_software ON tbAssist_Details.assist_id = vwAssist_software.assist_id WHERE "
        "tbAssist_Details.tecnico " +
        technician +
        " AND tbAssist_Details.data >= CONVERT(DATETIME,'2026-03-05 00:00:00',102) AND tbAssist_Details.data "
        "<= "
        "CONVERT(DATETIME,'2026-03-05 23:59:00',102)";
    Recordset rs = m_cn->execute(sql);
    QStringList got;
    while (!rs.eof()) {
        QCOMPARE(rs.field(QStringLiteral("data_detail")).typeId(), QMetaType::QDateTime);
        QStringList cells;
        for (const char *c :
             {"id", "data_detail", "duracao_detail", "tecnico_detail", "assist_id", "descrit"})
            cells << cellText(rs.field(QString::fromLatin1(c)));
        got << cells.join(QLatin1Char('|'));
        rs.moveNext();
    }
    // The statement has no ORDER BY, so rows are sorted before comparing.
    got.sort();
    QCOMPARE(got, rows);
}

// Calls 1, 2 and 4 fall on 2026-03-05; call 4 sits exactly on midnight. Call 1's '912345678  '
// meets ' 912345678 ' only once both are trimmed, and call 2's '000' finds no contact.
void TestTsqlTranslator::callLog()
{
    // Unpadded hour in the start literal; numbers matched with their blanks trimmed.
    const QString sql =
        "SELECT tbRDIS_Server.*, tbContactos.nome_union, tbContactos.chave FROM tbRDIS_Server LEFT JOIN "
        "tbContactos_Telefones ON Ltrim(Rtrim(tbRDIS_Server.Call_From)) = "
        "Ltrim(Rtrim(tbContactos_Telefones.telefone)) "
        "LEFT JOIN tbContactos ON tbContactos_Telefones.contacto_id = tbContactos.contacto_id    WHERE data "
        ">= "
        "CONVERT(DATETIME, '2026-03-05 0:00:00', 102) AND data <= CONVERT(DATETIME, '2026-03-05 23:59:59', "
        "102) ORDER "
        "BY rdis_id";
    Recordset rs = m_cn->execute(sql);
    // The column keeps its mixed-case name as the table declares it.
    QVERIFY(rs.columns().contains(QStringLiteral("Call_From")));
    QStringList got;
    while (!rs.eof()) {
        got << cellText(rs.field(QStringLiteral("rdis_id"))) + "|" +
                   cellText(rs.field(QStringLiteral("nome_union"))) + "|" +
                   cellText(rs.field(QStringLiteral("chave")));
        rs.moveNext();
    }
    QCOMPARE(got, (QStringList{"1|Cliente A|CHA", "2|NULL|NULL", "4|Cliente B|CHB"}));
}

void TestTsqlTranslator::computerNames()
{
    const QString sql =
        "SELECT posto_id, CASE WHEN host is null AND ip is null THEN '' WHEN host is not null AND ip "
        "is null THEN host WHEN host is not null AND ip is not null THEN host + ' (' + ip + ')' END as "
        "host_comleto FROM tbClients WHERE cliente_main_id = 1 ORDER BY host_comleto";
    QCOMPARE(rowsOf(m_cn->execute(sql)), (QStringList{"4|NULL", "1|", "2|pc1", "3|pc2 (10.0.0.2)"}));
}

// message is a regular expression matched without regard to case: "no such table|does not exist"
// accepts SQLite's and PostgreSQL's wording, and an empty message accepts any description.
void TestTsqlTranslator::statementErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");

    QTest::newRow("word plus number") << "SELECT body + 1 FROM notes WHERE id = 1"
                                      << "Conversion failed";
    // February has no 30th, so the text is not a date.
    QTest::newRow("bad date text") << "SELECT CONVERT(DATETIME, '2026-02-30', 102)"
                                   << "Conversion failed";
    QTest::newRow("unknown table") << "SELECT * FROM nothere"
                                   << "no such table|does not exist";
    QTest::newRow("second statement") << "SELECT 1; DROP TABLE notes"
                                      << "";
    QTest::newRow("unterminated literal") << "SELECT 'abc"
                                          << "";
}

// Every failure must carry a nonzero number, be the only error on the connection, and leave the
// connection open and usable; the count of 4 also shows that "second statement" dropped nothing.
void TestTsqlTranslator::statementErrors()
{
    QFETCH(QString, sql);
    QFETCH(QString, message);
    try {
        m_cn->execute(sql);
        QFAIL("statement did not fail");
    } catch (const OrvaneError &e) {
        QVERIFY(e.number() != 0);
        QVERIFY2(
            e.description().contains(QRegularExpression(message, QRegularExpression::CaseInsensitiveOption)),
            qPrintable(e.description()));
        QCOMPARE(m_cn->errors().size(), 1);
        QCOMPARE(m_cn->errors().first().number, e.number());
    }
    QCOMPARE(m_cn->state(), Connection::Open);
    QCOMPARE(rowsOf(m_cn->execute(QStringLiteral("SELECT COUNT(*) FROM notes"))), QStringList{"4"});
    // Emptied so the next row's check for exactly one error starts from none.
    m_cn->clearErrors();
}

void TestTsqlTranslator::identityPerTable()
{
    // A fixture of its own so keys are known: tbAssist holds 3 rows, making the next key 4, and
    // tbUtilizadores holds 1, making the next 2.
    MiniDatabase fx(m_backend, QStringLiteral("INSERT INTO tbAssist (descrit) VALUES ('a'), ('b'), ('c');"
                                              "INSERT INTO tbUtilizadores (descrit) VALUES ('x');"));
    Connection cn;
    cn.open(fx.connectionString());
    const QString last = QStringLiteral("SELECT @@Identity as last");
    // Nothing has been inserted through this connection yet, so there is no last key, even though
    // the fixture inserted rows.
    QCOMPARE(cellText(cn.execute(last).field(QStringLiteral("last"))), QStringLiteral("NULL"));

    cn.execute(QStringLiteral("INSERT INTO tbAssist (descrit, date_created) VALUES ('d', GETDATE() )"));
    QCOMPARE(cn.execute(last).field(QStringLiteral("last")).toInt(), 4);
    cn.execute(QStringLiteral("INSERT INTO tbUtilizadores (cliente_main_id) VALUES (7)"));
    QCOMPARE(cn.execute(last).field(QStringLiteral("last")).toInt(), 2);
    // An update is not an insert: the last key stays.
    cn.execute(QStringLiteral("UPDATE tbAssist SET descrit = 'e' WHERE assist_id = 1"));
    QCOMPARE(cn.execute(last).field(QStringLiteral("last")).toInt(), 2);

    // Another connection's inserts do not move this connection's answer.
    Connection other;
    other.open(fx.connectionString());
    other.execute(QStringLiteral("INSERT INTO tbAssist (descrit) VALUES ('f')"));
    QCOMPARE(cn.execute(last).field(QStringLiteral("last")).toInt(), 2);
    // The other connection's insert took key 5, which only that connection reports.
    QCOMPARE(other.execute(last).field(QStringLiteral("last")).toInt(), 5);
}

// A fresh fixture so the two inserted bookings are the table's only rows.
void TestTsqlTranslator::getdateIsReadAtEveryRun()
{
    MiniDatabase fx(m_backend);
    Connection cn;
    cn.open(fx.connectionString());
    const QString insert = QStringLiteral(
        "INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (1,  GETDATE(), "
        "'Ana', 5) ");
    cn.execute(insert);
    // 40 days after 2026-03-05 is 2026-04-14; the second insert must store that later time.
    m_clock->advanceSecs(3600 * 24 * 40);
    cn.execute(insert); // same text, so the translation comes from the cache
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT data FROM tbAssist_Details ORDER BY id"))),
             (QStringList{"2026-03-05 14:30:00", "2026-04-14 14:30:00"}));

    // A view keeps reading the clock when it is used, not when it was made. A server's view
    // reads the server's own clock, which no test can set.
    if (m_backend != Backend::Sqlite)
        return;
    cn.execute(QStringLiteral("CREATE VIEW vwNow AS SELECT GETDATE() AS agora"));
    // 14:30 plus the extra 60 seconds gives 14:31:00.
    m_clock->advanceSecs(60);
    QCOMPARE(rowsOf(cn.execute(QStringLiteral("SELECT agora FROM vwNow"))),
             QStringList{"2026-04-14 14:31:00"});
}

namespace {

// Moves on a second at every reading, as a busy statement would see the real clock do.
class TickingClock : public Clock {
public:
    // The first reading returns start, and each later one a second more.
    explicit TickingClock(QDateTime start) : m_next(std::move(start)) {}
    // Each call returns the stored time and then advances it, e.g. 14:30:00, then 14:30:01; the
    // member is mutable because now() is const.
    QDateTime now() const override
    {
        const QDateTime t = m_next;
        m_next = m_next.addSecs(1);
        return t;
    }

private:
    mutable QDateTime m_next;
};

} // namespace

// The server reads its clock once per statement: every row and every GETDATE() of one
// statement see the same time, and the next statement a later one.
void TestTsqlTranslator::getdateIsOnePerStatement()
{
    TickingClock ticking(kNow);
    setClock(&ticking);
    // Puts the manual clock back even when a failed check returns early from the slot.
    const auto restore = qScopeGuard([this] { setClock(m_clock.get()); });

    const QString sql = QStringLiteral("SELECT GETDATE() as a, CURRENT_TIMESTAMP as b, GETDATE() + 1 as c "
                                       "FROM notes ORDER BY id");
    const QStringList first = rowsOf(m_cn->execute(sql));
    // notes holds 4 rows.
    QCOMPARE(first.size(), 4);
    // Every row must be identical, so all three time columns kept one reading across all rows.
    for (const QString &row : first)
        QCOMPARE(row, first.first());
    // The first column is the first tick, and column c is that time plus one day.
    QCOMPARE(first.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("2026-03-05 14:30:00"));
    QCOMPARE(first.first().section(QLatin1Char('|'), 2, 2), QStringLiteral("2026-03-06 14:30:00"));
    // The clock has ticked since, so the next statement sees a later time.
    QVERIFY(rowsOf(m_cn->execute(sql)).first() != first.first());

    // A statement whose own text holds the character that marks the clock internally.
    const QString mark(QChar(0xFDD0));
    // The literal must come back unchanged and GETDATE() must still give a parseable date beside
    // it.
    const QStringList marked =
        rowsOf(m_cn->execute("SELECT '" + mark + "' as m, GETDATE() as d, n FROM notes"));
    QCOMPARE(marked.size(), 4);
    QCOMPARE(marked.first().section(QLatin1Char('|'), 0, 0), mark);
    QVERIFY(QDateTime::fromString(marked.first().section(QLatin1Char('|'), 1, 1),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .isValid());
}

// Texts that look like SQL or are hard to quote; each one must come back exactly as written.
void TestTsqlTranslator::hostileTextRoundTrips_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("only apostrophes") << QStringLiteral("'''");
    QTest::newRow("plus") << QStringLiteral("a + b");
    QTest::newRow("line comment") << QStringLiteral("-- x");
    QTest::newRow("block comment") << QStringLiteral("/* y */");
    QTest::newRow("statement break") << QStringLiteral("'; DROP TABLE x; --");
    QTest::newRow("T-SQL words") << QStringLiteral("TOP 1 GETDATE() @@Identity [x] CHAR(39) N'z'");
    QTest::newRow("Unicode") << QStringLiteral("ção €😀");
    QTest::newRow("line breaks") << QStringLiteral("l1\r\nl2\nl3\r");
    QTest::newRow("tab and blanks") << QStringLiteral("\t a  ");
    QString longText;
    // Each piece holds one apostrophe, so the long text holds 1000 of them.
    for (int i = 0; i < 1000; ++i)
        longText += QStringLiteral("d'água %1 ").arg(i % 10);
    QTest::newRow("10 000 characters, 1 000 apostrophes") << longText.left(10000);
}

// Writes the text three ways, as a CHAR(39) literal, as an N'' doubled literal, and through an
// UPDATE, then requires all three to read back equal and to be found by a WHERE written with the
// CHAR(39) form.
void TestTsqlTranslator::hostileTextRoundTrips()
{
    QFETCH(QString, text);
    // A fresh fixture per row, so ids 1 to 3 are free.
    MiniDatabase fx(m_backend);
    Connection cn;
    cn.open(fx.connectionString());
    cn.execute("INSERT INTO notes (id, body) VALUES (1, " + trtfLiteral(text) + ")");
    cn.execute("INSERT INTO notes (id, body) VALUES (2, N" + doubledLiteral(text) + ")");
    cn.execute("INSERT INTO notes (id, body) VALUES (3, 'x')");
    cn.execute("UPDATE notes SET body = " + trtfLiteral(text) + " WHERE id = 3");
    Recordset rs = cn.execute(QStringLiteral("SELECT id, body FROM notes ORDER BY id"));
    for (int id = 1; id <= 3; ++id) {
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("body")).toString(), text);
        rs.moveNext();
    }
    QCOMPARE(columnList(cn.execute("SELECT id FROM notes WHERE body = " + trtfLiteral(text) + " ORDER BY id"),
                        QStringLiteral("id")),
             QStringLiteral("1,2,3"));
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
            qWarning("SKIP: the PostgreSQL half needs ORVANE_TEST_PG (scripts/test.sh starts a server)");
            continue;
        }
        qInfo("=== back end: %s", qPrintable(backendName(backend)));
        TestTsqlTranslator test(backend);
        failed += QTest::qExec(&test, argc, argv);
    }
    return failed;
}
#include "tst_TsqlTranslator.moc"
