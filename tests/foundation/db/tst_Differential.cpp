// The same T-SQL on the embedded database and on the server, from one fixture: each row says
// what SQL Server gives (or that the statement is refused), and both back ends must give it.
#include "SqliteFixture.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"

#include <QtTest>

#include <ctime>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// The fixed instant the manual clock reports on every row; GETDATE rows expect 2026-03-05
// 14:30:00, and clock-relative rows follow from it, e.g. request 1 reported 2026-03-04 gives
// DATEDIFF(day) 1, request 3 from 2026-03-01 gives 4, request 2 from 2026-03-06 gives -1.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 30, 0));

// Names chosen so no two are equal under the collation (an order between equals is free).
const char *const kRows = R"(
INSERT INTO tbUsers (user_id, username, password, nome, cliente_main_id) VALUES
 (1, 'ana', 'x', 'Ana Sousa', 1),
 (2, 'Rui', 'y', 'Rui Lopes', 1),
 (3, 'O''Neil', NULL, 'Jo O''Neil', 2),
 (4, 'Álvaro', 'z', 'Álvaro Gonçalves', 2),
 (5, 'alberto', 'z', 'Alberto Araújo', NULL),
 (6, 'Zé', NULL, 'José Conceição', 3),
 (7, '~til', NULL, NULL, NULL),
 (8, 'Æsir', NULL, 'Æ', NULL),
 (9, '_under', NULL, NULL, NULL),
 (10, ':colon', NULL, NULL, NULL),
 (11, '9nove', NULL, NULL, NULL),
 (12, '10dez', NULL, NULL, NULL),
 (13, 'Łukasz', NULL, NULL, NULL),
 (14, 'Laura', NULL, NULL, NULL),
 (15, 'Maria', NULL, NULL, NULL),
 (16, 'Ωmega', NULL, NULL, NULL),
 (17, 'tecnico', 'Sup3r', 'Técnico de Serviço', 1),
 (18, 'técnica', NULL, NULL, NULL),
 (19, 'joão  ', NULL, 'João', NULL),
 (20, '', NULL, '', NULL),
 (21, NULL, NULL, NULL, NULL),
 (22, 'C:\dados', NULL, '50%', NULL),
 (23, 'a_b', NULL, '[z]', NULL);
INSERT INTO notes (id, body, n, r) VALUES (1, 'alpha', 5, 2.5), (2, 'Beta', 7, NULL), (3, NULL, NULL, NULL),
                                          (4, '12', -3, 0.5), (5, 'ção', 2147483647, -1.25),
                                          (6, '  ab  ', 0, 0);
INSERT INTO tbAssist (assist_id, descrit, closed, software, presente, terceiros, tecnico, date_reported,
                      date_agendado, date_for_close, duracao) VALUES
 (1, 'Impressora não imprime', 0, NULL, NULL, 0, 'Ana', '2026-03-04 09:00:00', '2026-03-05 10:00:00',
  '2026-03-06 00:00:00', 30),
 (2, 'Rede   ', 0, 0, 0, 0, 'Rui', '2026-03-06 09:00:00', '2026-03-06 09:00:00', '2026-03-09 00:00:00', 0),
 (3, 'Erro 50% no disco', 1, NULL, NULL, 1, 'rui', '2026-03-01 08:00:00', NULL, '2026-03-01 12:00:00', NULL),
 (4, 'O''Brien pede ajuda', 0, 1, NULL, 0, NULL, '1753-01-01 00:00:00', NULL, '9999-12-31 23:59:59', 2147483647),
 (5, '', 0, NULL, 1, 0, 'Álvaro', '2026-03-05 23:59:59', '2026-03-05 23:59:59', NULL, -5);
INSERT INTO tbAssist_Details (id, assist_id, data, tecnico, duracao) VALUES
 (1, 1, '2026-03-05 09:00:00', 'Ana', 30), (2, 1, '2026-03-05 23:59:30', 'ana', 5),
 (3, 3, '2026-03-04 10:00:00', 'Rui', 20), (4, 3, '2026-03-05 11:00:00', NULL, 10),
 (5, 4, '2026-03-05 12:00:00', 'Rui', -7);
)";

// Text runAll returns when any step throws OrvaneError; a row that expects a refusal compares
// against it, so a back end that answers with a value instead shows that value in the failure
// message.
const QString kRefused = QStringLiteral("<refused>");

// Serves both as the marker sameOnBoth looks for at the start of an expected text and as the
// literal start of the header line runAll builds, so "columns: Total; 23" matches the header
// followed by the single row.
const QString kColumns = QStringLiteral("columns: ");

// The result of the last statement as "a|b" lines joined by "; " (after its column names
// when the row is about names), or kRefused.
QString runAll(Connection &cn, const QStringList &steps, bool names)
{
    // Every row runs inside its own transaction that is rolled back below, so INSERT, UPDATE and
    // DELETE rows leave the fixture unchanged for later rows; it is also why the @@TRANCOUNT row
    // expects 1.
    cn.beginTrans();
    QString out;
    try {
        // Each step overwrites out, so only the last statement's result is kept and the results of
        // earlier changes are discarded; a throw in any step skips the remaining steps and the
        // whole row becomes kRefused.
        for (const QString &sql : steps) {
            Recordset rs = cn.execute(sql);
            // Column names are joined by commas into one header line only when asked; e.g. the
            // alias "c""d" gives "columns: c\"d", and with the row "1" the result is "columns:
            // c\"d; 1".
            const QStringList header =
                names ? QStringList{kColumns + rs.columns().join(QLatin1Char(','))} : QStringList{};
            // With no header and no rows the join yields the empty string, which is what rows such
            // as "equal keeps accents apart" expect for an empty result.
            out = (header + rowsOf(rs)).join(QStringLiteral("; "));
        }
    } catch (const OrvaneError &) {
        // Only OrvaneError is turned into a refusal; the back end's own error text is dropped, so
        // any refusal matches kRefused whatever its cause.
        out = kRefused;
    }
    // Reached after both a normal run and a caught refusal, so the transaction opened at the top
    // is closed either way before the next row.
    cn.rollbackTrans();
    return out;
}

// Known differences whose fix is in the translation of the statement, not in the functions.
const QString kTranslator = QStringLiteral("translator");

} // namespace

// QtTest runs initTestCase, then each _data/test pair once per row, then cleanupTestCase; the
// clock, both databases and both connections are set up once and shared by every row of both
// tests.
class TestDifferential : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Fills the table of rows; each row is run on both connections and both outputs must equal the
    // one expected text.
    void sameOnBoth_data();
    void sameOnBoth();
    // Rows that are run on the embedded connection alone.
    void dayNumbersOnTheEmbeddedFile_data();
    void dayNumbersOnTheEmbeddedFile();

private:
    // Owned here and installed as the process clock by setClock, so it must stay alive until
    // cleanupTestCase uninstalls it.
    std::unique_ptr<ManualClock> m_clock;
    // Embedded database filled from kRows; owns the data that m_lite opens.
    std::unique_ptr<MiniDatabase> m_sqlite;
    // Server database filled from the same kRows, so both back ends hold identical data.
    std::unique_ptr<MiniDatabase> m_server;
    // Connection to the embedded database; m_pg is the one to the server.
    Connection m_lite;
    Connection m_pg;
};

// Order matters: the zone is set before the clock and databases are created, and the clock is
// installed before any statement can read GETDATE.
void TestDifferential::initTestCase()
{
    // When the server is not available nothing below runs, both connections stay closed, and each
    // row of the tests skips itself.
    if (!PgTestServer::requireOrSkip())
        return;
    // A zone whose clocks change, so dates are seen to be computed as written.
    qputenv("TZ", "Europe/Lisbon");
    // qputenv alone does not change the C library's idea of local time; tzset makes it re-read TZ
    // so local-time conversions in this process use the Lisbon rules.
    tzset();
    // Starts at kNow; sameOnBoth resets it to the same instant before each row.
    m_clock = std::make_unique<ManualClock>(kNow);
    setClock(m_clock.get());
    // Both databases are built from the same UTF-8 text, so accented names such as Álvaro and
    // Ωmega reach both back ends identically.
    m_sqlite = std::make_unique<MiniDatabase>(Backend::Sqlite, QString::fromUtf8(kRows));
    m_server = std::make_unique<MiniDatabase>(Backend::Postgres, QString::fromUtf8(kRows));
    // Connection strings come from the fixture objects, which must outlive the connections.
    m_lite.open(m_sqlite->connectionString());
    m_pg.open(m_server->connectionString());
}

// Connections are closed before the databases they point at are destroyed, and the clock is
// uninstalled before m_clock is freed with the object, so no dangling clock stays installed.
void TestDifferential::cleanupTestCase()
{
    m_lite.close();
    m_pg.close();
    m_server.reset();
    m_sqlite.reset();
    setClock(nullptr);
}

// Three columns per row: the statements, the expected text, and an optional note; a non-empty note
// marks a row expected to fail and becomes the failure reason.
void TestDifferential::sameOnBoth_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("knownFix");

    // Wraps one statement in a single-step list so row and change share the column layout.
    const auto row = [](const char *name, const QString &sql, const QString &expected,
                        const QString &knownFix = {}) {
        QTest::newRow(name) << QStringList{sql} << expected << knownFix;
    };
    // Changes, then a read of what they left (rolled back after the row).
    const auto change = [](const char *name, const QStringList &steps, const QString &expected,
                           const QString &knownFix = {}) {
        QTest::newRow(name) << steps << expected << knownFix;
    };
    // Prefix for the many rows that only vary in their WHERE clause and read back usernames.
    const QString users = QStringLiteral("SELECT username FROM tbUsers WHERE ");

    // --- Order and comparison of stored names -------------------------------------------
    row("symbols, digits, then letters with accents beside their base",
        "SELECT username FROM tbUsers WHERE user_id <> 21 ORDER BY username",
        "; _under; :colon; ~til; 10dez; 9nove; a_b; Æsir; alberto; Álvaro; ana; C:\\dados; joão  ; Laura; "
        "Łukasz; Maria; O'Neil; Rui; técnica; tecnico; Zé; Ωmega");
    // Rows 18 to 23 only; descending order puts técnica first and the null user 21 last, after the
    // empty name of user 20.
    row("descending order puts the null last",
        "SELECT username FROM tbUsers WHERE user_id > 17 ORDER BY username DESC",
        "técnica; joão  ; C:\\dados; a_b; ; NULL");
    // Nulls and the empty name are excluded, so the three first names are the symbol-led ones.
    row("TOP 3 by name",
        "SELECT TOP 3 username FROM tbUsers WHERE username IS NOT NULL AND username <> '' "
        "ORDER BY username",
        "_under; :colon; ~til");
    // The empty name is filtered out and MIN/MAX skip the null row, so the extremes are _under and
    // Ωmega.
    row("MIN and MAX of names", "SELECT MIN(username), MAX(username) FROM tbUsers WHERE username <> ''",
        "_under|Ωmega");
    // user_id < 16 leaves out Ωmega (16), so the largest remaining name is Zé (6).
    row("MAX of Latin names", "SELECT MAX(username) FROM tbUsers WHERE user_id < 16", "Zé");
    // Results are in user_id order so only membership is tested; Æsir falls inside the range above
    // 'ae' while Zé, ~til and the rest fall outside.
    row("Æ sorts before z", users + "username < 'z' AND username > 'ae' ORDER BY user_id",
        "ana; Rui; O'Neil; Álvaro; alberto; Æsir; Łukasz; Laura; Maria; tecnico; técnica; joão  ; C:\\dados");
    // Only ~til (7), _under (9) and :colon (10) sort below '0', listed by user_id.
    row("tilde sorts before digits", users + "username < '0' AND username <> '' ORDER BY user_id",
        "~til; _under; :colon");
    // Among names between 'Lb' and 'M', only Łukasz qualifies; Laura sorts below 'Lb' and Maria is
    // at or above 'M'.
    row("Ł sorts between l and m", users + "username > 'Lb' AND username < 'M' ORDER BY user_id", "Łukasz");
    // BETWEEN is inclusive and case-insensitive; 'ana' sorts after 'AN' because it is longer, so
    // only alberto and Álvaro fall in range.
    row("BETWEEN on names with accents", users + "username BETWEEN 'alb' AND 'AN' ORDER BY username",
        "alberto; Álvaro");
    // Between '~' and '2', ~til sorts after the bare tilde and 10dez before '2'.
    row("greater than a symbol", users + "username > '~' AND username < '2' ORDER BY username",
        "~til; 10dez");
    // '9nove' is above '9' and below 'a'; 10dez sorts below '9' as text.
    row("digits compare as text", users + "username > '9' AND username < 'a' ORDER BY username", "9nove");
    // 'RUI' matches Rui because the comparison ignores case.
    row("equal ignores case", users + "username = 'RUI'", "Rui");
    // 'alvaro' without the accent does not match Álvaro.
    row("equal keeps accents apart", users + "username = 'alvaro'", "");
    // Case is ignored but the accent kept, so 'ÁLVARO' finds Álvaro.
    row("equal with the accent", users + "username = 'ÁLVARO'", "Álvaro");
    // The stored 'joão  ' is padded-equal to 'JOÃO', so its trailing blanks do not stop the match.
    row("trailing blanks of the column are ignored", users + "username = 'JOÃO'", "joão  ");
    // Blanks at the end of the literal are ignored too, so 'rui   ' matches Rui.
    row("trailing blanks of the literal are ignored", users + "username = 'rui   '", "Rui");
    // A leading blank is significant, so ' rui' finds nothing.
    row("leading blanks count", users + "username = ' rui'", "");
    // 23 users: Rui is excluded by the case-insensitive match and the null user makes the
    // comparison unknown, leaving 21.
    row("not equal ignores case", "SELECT COUNT(*) FROM tbUsers WHERE username <> 'RUI'", "21");
    // Padding makes '' and '   ' equal, so only user 20 with the empty name matches.
    row("empty equals blanks", "SELECT user_id FROM tbUsers WHERE username = '   '", "20");
    // 'ANA' finds ana (1) and 'zÉ' finds Zé (6).
    row("IN list under the collation",
        "SELECT user_id FROM tbUsers WHERE username IN ('ANA', 'zÉ') ORDER BY user_id", "1; 6");
    // Details hold Ana, ana, Rui, Rui and a null; Ana and ana fold together and the null is not
    // counted, giving 2.
    row("GROUP BY folds case", "SELECT COUNT(DISTINCT tecnico) FROM tbAssist_Details", "2");
    // Ana matches details 1 and 2, Rui matches 3 and 5, rui also matches 3 and 5; the null and
    // Álvaro match nothing, 2+2+2 = 6.
    row("join on names under the collation",
        "SELECT COUNT(*) FROM tbAssist a JOIN tbAssist_Details d ON a.tecnico = d.tecnico", "6");
    // ana and Ana compare equal, so the second key id DESC decides: id 2 before id 1.
    row("ORDER BY two columns",
        "SELECT tecnico, id FROM tbAssist_Details WHERE tecnico IS NOT NULL "
        "ORDER BY tecnico, id DESC",
        "ana|2; Ana|1; Rui|5; Rui|3");
    // The note marks this row as expected to fail, so QEXPECT_FAIL reports a mismatch as expected.
    row("ORDER BY an expression sorts under the collation",
        "SELECT UPPER(username) FROM tbUsers WHERE user_id IN (7, 5, 6) ORDER BY UPPER(username)",
        "~TIL; ALBERTO; ZÉ", kTranslator);

    // --- Comparisons of expressions and literals ------------------------------------------
    row("literals equal ignoring case", "SELECT CASE WHEN 'a' = 'A' THEN 1 ELSE 0 END", "1", kTranslator);
    // Also expected to fail; 'a ' equals 'a' only under padded comparison.
    row("literals equal ignoring trailing blanks", "SELECT CASE WHEN 'a ' = 'a' THEN 1 ELSE 0 END", "1",
        kTranslator);
    // Accent difference makes the literals unequal on both back ends.
    row("literals differ by accent", "SELECT CASE WHEN 'a' = 'á' THEN 1 ELSE 0 END", "0");
    // Expected to fail; the tilde must sort before the letter.
    row("literals order under the collation", "SELECT CASE WHEN '~' < 'a' THEN 1 ELSE 0 END", "1",
        kTranslator);
    // Only tecnico (17) matches 'TECNICO'; técnica (18) differs by its accent.
    row("ISNULL of a column equals a literal in capitals",
        "SELECT user_id FROM tbUsers WHERE ISNULL(username, '') = 'TECNICO'", "17", kTranslator);
    // Only the null username of user 21 becomes 'x'; no stored name equals 'x'.
    row("ISNULL finds the null row through its default",
        "SELECT user_id FROM tbUsers WHERE ISNULL(username, 'x') = 'x'", "21");
    // The joined text 'Rui!' must match 'RUI!' case-insensitively; expected to fail.
    row("joined text compared with a literal", "SELECT user_id FROM tbUsers WHERE username + '!' = 'RUI!'",
        "2", kTranslator);
    // UPPER of Álvaro gives ÁLVARO, matching exactly.
    row("UPPER of a column equals a literal", "SELECT user_id FROM tbUsers WHERE UPPER(username) = 'ÁLVARO'",
        "4");
    // LTRIM of '  ab  ' leaves 'ab  ', which equals 'ab' once trailing blanks are ignored;
    // expected to fail.
    row("LTRIM of a column compared", "SELECT id FROM notes WHERE LTRIM(body) = 'ab'", "6", kTranslator);

    // --- UPPER and LOWER -----------------------------------------------------------------
    row("UPPER beyond ASCII", "SELECT UPPER('ção')", "ÇÃO");
    // The N prefix keeps the non-ASCII letters intact through the literal.
    row("LOWER beyond ASCII", "SELECT LOWER(N'ÁLVARO ÇÃ Ł Ω')", "álvaro çã ł ω");
    // Accented letters of a stored name must be uppercased too.
    row("UPPER of a column", "SELECT UPPER(nome) FROM tbUsers WHERE user_id = 6", "JOSÉ CONCEIÇÃO");
    // Same for LOWER on a stored name.
    row("LOWER of a column", "SELECT LOWER(nome) FROM tbUsers WHERE user_id = 4", "álvaro gonçalves");
    // Digits and symbols have no case and pass through unchanged.
    row("UPPER keeps digits and symbols", "SELECT UPPER('a1_~%')", "A1_~%");
    // A null argument gives a null result, printed as NULL.
    row("UPPER of null", "SELECT UPPER(NULL)", "NULL");
    // An empty argument gives an empty result, not NULL.
    row("UPPER of an empty text", "SELECT UPPER('')", "");
    // The appended '|' makes the kept trailing blank visible.
    row("UPPER keeps trailing blanks", "SELECT UPPER('ab ') + '|'", "AB |");

    // --- SUBSTRING, LEFT, RIGHT --------------------------------------------------------------
    row("SUBSTRING with start below one", "SELECT SUBSTRING('abc', -1, 3)", "a");
    // Start 0 with length 2 covers positions 0 and 1, and only position 1 holds a letter, giving
    // 'a'.
    row("SUBSTRING with start zero", "SELECT SUBSTRING('abc', 0, 2)", "a");
    // Start -3 with length 2 covers positions -3 and -2, both before the text, giving ''.
    row("SUBSTRING that ends before the text", "SELECT SUBSTRING('abc', -3, 2)", "");
    // Positions 2, 3 and 4 of 'abcdef' are bcd.
    row("SUBSTRING in the middle", "SELECT SUBSTRING('abcdef', 2, 3)", "bcd");
    // A length running past the end stops at the last letter.
    row("SUBSTRING beyond the end", "SELECT SUBSTRING('abc', 3, 10)", "c");
    // A start past the end gives ''.
    row("SUBSTRING past the end", "SELECT SUBSTRING('abc', 5, 1)", "");
    // Positions count characters, so position 2 of 'ção' is ã even when encoded as several bytes.
    row("SUBSTRING counts letters, not bytes", "SELECT SUBSTRING(N'ção', 2, 1)", "ã");
    // The first six characters of the stored 'Álvaro Gonçalves'.
    row("SUBSTRING of a column", "SELECT SUBSTRING(nome, 1, 6) FROM tbUsers WHERE user_id = 4", "Álvaro");
    // A null text gives NULL.
    row("SUBSTRING of null", "SELECT SUBSTRING(NULL, 1, 2)", "NULL");
    // A negative length is an error, not an empty result.
    row("SUBSTRING with a negative length is refused", "SELECT SUBSTRING('abc', 1, -1)", kRefused);
    // A zero length gives ''.
    row("SUBSTRING with a zero length", "SELECT SUBSTRING('abc', 1, 0)", "");
    // LEFT counts characters in an N'' literal.
    row("LEFT", "SELECT LEFT(N'Conceição', 4)", "Conc");
    // LEFT longer than the text returns the whole text.
    row("LEFT longer than the text", "SELECT LEFT('ab', 5)", "ab");
    // RIGHT must keep the last three characters, including the accented ones.
    row("RIGHT", "SELECT RIGHT(N'Conceição', 3)", "ção");
    // A zero count gives ''.
    row("RIGHT of zero", "SELECT RIGHT('abc', 0)", "");
    // A null text gives NULL.
    row("LEFT of null", "SELECT LEFT(NULL, 2)", "NULL");

    // --- CHARINDEX and REPLACE ------------------------------------------------------------
    row("CHARINDEX ignores case", "SELECT CHARINDEX('B', 'abc')", "2");
    // 'a' does not match 'ã', so nothing is found and the result is 0.
    row("CHARINDEX keeps accents apart", "SELECT CHARINDEX('a', N'ãb')", "0");
    // In 'conceição' the letters ç and ã are at positions 7 and 8, and the case-insensitive search
    // finds ÇÃ at 7.
    row("CHARINDEX beyond ASCII, ignoring case", "SELECT CHARINDEX(N'ÇÃ', N'conceição')", "7");
    // No match gives 0.
    row("CHARINDEX not found", "SELECT CHARINDEX('z', 'abc')", "0");
    // 'Ana Sousa' has its blank at position 4.
    row("CHARINDEX of a column", "SELECT CHARINDEX(' ', nome) FROM tbUsers WHERE user_id = 1", "4");
    // A null search text gives NULL.
    row("CHARINDEX of null", "SELECT CHARINDEX(NULL, 'abc')", "NULL");
    // 'an' occurs at 2 and 4 in 'banana'; the first is returned.
    row("CHARINDEX finds the first", "SELECT CHARINDEX('an', 'banana')", "2");
    // '50%' has its percent sign at 3.
    row("CHARINDEX of a symbol", "SELECT CHARINDEX('%', nome) FROM tbUsers WHERE user_id = 22", "3");
    // Both b's are replaced despite the capital B; expected to fail.
    row("REPLACE ignores case", "SELECT REPLACE('Abcabc', 'B', 'x')", "AxcAxc", kTranslator);
    // The C++ '\\' is one backslash in the SQL, giving 'C:/dados'.
    row("REPLACE of a column", "SELECT REPLACE(username, '\\', '/') FROM tbUsers WHERE user_id = 22",
        "C:/dados");

    // --- LEN, trims and joins -----------------------------------------------------------------
    row("LEN ignores trailing blanks", "SELECT LEN('ab  ')", "2");
    // Leading blanks are counted: '  ab' is 4.
    row("LEN counts leading blanks", "SELECT LEN('  ab')", "4");
    // Blanks only trim to length 0.
    row("LEN of blanks only", "SELECT LEN('   ')", "0");
    // Counts characters, so 'ção' is 3.
    row("LEN beyond ASCII", "SELECT LEN(N'ção')", "3");
    // 'joão  ' has its two trailing blanks dropped, giving 4.
    row("LEN of a column with trailing blanks", "SELECT LEN(username) FROM tbUsers WHERE user_id = 19", "4");
    // A null argument gives NULL.
    row("LEN of null", "SELECT LEN(NULL)", "NULL");
    // The number is read as the text '12345', length 5.
    row("LEN of a number", "SELECT LEN(12345)", "5");
    // LTRIM and RTRIM of '  ab  ' each drop one side only; expected to fail.
    row("LTRIM and RTRIM", "SELECT '[' + LTRIM(body) + ']', '[' + RTRIM(body) + ']' FROM notes WHERE id = 6",
        "[ab  ]|[  ab]", kTranslator);
    // Joining any null gives NULL.
    row("join with null is null", "SELECT 'a' + NULL", "NULL");
    // Note 3 has a null body, so the join is NULL.
    row("join with a null column", "SELECT 'x' + body FROM notes WHERE id = 3", "NULL");
    // The stored 'Rede   ' keeps its blanks when joined; expected to fail.
    row("join keeps the column's trailing blanks", "SELECT descrit + 'x' FROM tbAssist WHERE assist_id = 2",
        "Rede   x", kTranslator);
    // CHAR(39) builds an apostrophe without quoting it.
    row("CHAR(39) joins an apostrophe", "SELECT 'O' + CHAR(39) + 'Neil'", "O'Neil");
    // Codes above 127 are read in the server's code page, where 231 is ç.
    row("CHAR beyond ASCII is the server's code page", "SELECT CHAR(231)", "ç");
    // 300 is beyond the 0–255 range, so the result is NULL.
    row("CHAR out of range is null", "SELECT CHAR(300)", "NULL");
    // int outranks text, so '12' is converted and added: 13.
    row("text and number join as a number", "SELECT '12' + 1", "13");
    // 'abc' cannot be converted to int, so the statement is refused.
    row("text that is no number beside a number is refused", "SELECT 'abc' + 1", kRefused);

    // --- Numbers ----------------------------------------------------------------------------
    row("int division cuts toward zero", "SELECT 7 / 2, -7 / 2", "3|-3");
    // The sign follows the dividend: -7 % 3 is -1.
    row("int modulo keeps the dividend's sign", "SELECT 7 % 3, -7 % 3", "1|-1");
    // Integer division by zero raises an error.
    row("division by zero is refused", "SELECT 1 / 0", kRefused);
    // Modulo by zero does too.
    row("modulo by zero is refused", "SELECT 1 % 0", kRefused);
    // A zero divisor in a column expression is refused as well.
    row("division of a column by zero is refused", "SELECT n / 0 FROM notes WHERE id = 1", kRefused);
    // 2147483647 is the int maximum, so adding 1 overflows.
    row("int overflow is refused", "SELECT 2147483647 + 1", kRefused);
    // Note 5 stores 2147483647, so n + 1 overflows.
    row("int overflow of a column is refused", "SELECT n + 1 FROM notes WHERE id = 5", kRefused);
    // 65536 * 65536 = 4294967296, beyond int.
    row("int product overflow is refused", "SELECT 65536 * 65536", kRefused);
    // Reaching exactly the maximum is allowed.
    row("largest int", "SELECT 2147483646 + 1", "2147483647");
    // -2147483647 - 1 = -2147483648, the int minimum, which fits.
    row("smallest int", "SELECT -2147483647 - 1", "-2147483648");
    // Casting one operand to bigint makes the sum bigint.
    row("bigint arithmetic stays bigint", "SELECT CAST(2147483647 AS bigint) + 1", "2147483648");
    // 30 + 0 + 2147483647 - 5 = 2147483672 (the null skipped), past int but fine as bigint.
    row("bigint SUM beyond int", "SELECT SUM(CAST(duracao AS bigint)) FROM tbAssist", "2147483672");
    // 30 + 5 + 20 + 10 - 7 = 58.
    row("SUM skips nulls", "SELECT SUM(duracao) FROM tbAssist_Details", "58");
    // 58 / 5 = 11.6, and an int average cuts it to 11; expected to fail.
    row("AVG of ints stays whole", "SELECT AVG(duracao) FROM tbAssist_Details", "11", kTranslator);
    // One detail has a null tecnico: 4 of 5.
    row("COUNT of a column skips nulls", "SELECT COUNT(tecnico), COUNT(*) FROM tbAssist_Details", "4|5");
    // The cast cuts toward zero on both signs.
    row("CAST of a real cuts toward zero", "SELECT CAST(2.9 AS int), CAST(-2.9 AS int)", "2|-2");
    // Surrounding blanks are accepted around an integer text.
    row("CAST of a whole-number text", "SELECT CAST(' 42 ' AS int)", "42");
    // A decimal point is not allowed when converting text to int.
    row("CAST of a decimal text to int is refused", "SELECT CAST('12.5' AS int)", kRefused);
    // Letters cannot convert either.
    row("CAST of letters to int is refused", "SELECT CAST('abc' AS int)", kRefused);
    // 40000 exceeds the smallint maximum 32767.
    row("CAST beyond smallint is refused", "SELECT CAST(40000 AS smallint)", kRefused);
    // Any nonzero value becomes 1.
    row("CAST to bit", "SELECT CAST(5 AS bit), CAST(0 AS bit)", "1|0");
    // 2.345 rounds to 2.35 and -2.345 to -2.35.
    row("CONVERT to decimal rounds half away from zero",
        "SELECT CONVERT(decimal(10,2), 2.345), CONVERT(decimal(10,2), -2.345)", "2.35|-2.35");
    // Note 1: 2.5 + 5 = 7.5.
    row("real plus int", "SELECT r + n FROM notes WHERE id = 1", "7.5");
    // Note 5: -1.25 * 2 = -2.5.
    row("negative real", "SELECT r * 2 FROM notes WHERE id = 5", "-2.5");
    // 101 XOR 011 = 110, i.e. 6.
    row("^ is exclusive or", "SELECT 5 ^ 3", "6");
    // 110 AND 011 = 010, i.e. 2.
    row("& is bitwise and", "SELECT 6 & 3", "2");
    // 110 OR 011 = 111, i.e. 7.
    row("| is bitwise or", "SELECT 6 | 3", "7");
    // Two's complement: ~5 = -6.
    row("~ is bitwise not", "SELECT ~5", "-6");
    // Note 4 stores -3, so -n is 3.
    row("unary minus of a column", "SELECT -n FROM notes WHERE id = 4", "3");
    // Notes hold 5, 7, NULL, -3, 2147483647 and 0; the null leaves both comparisons unknown, so 5
    // of 6 count.
    row("number comparisons with a null", "SELECT COUNT(*) FROM notes WHERE n > 0 OR n <= 0", "5");

    // --- Dates ------------------------------------------------------------------------------
    row("GETDATE", "SELECT GETDATE()", "2026-03-05 14:30:00");
    // Counts year boundaries crossed, not elapsed time: one day gives 1.
    row("DATEDIFF counts year boundaries", "SELECT DATEDIFF(year, '2025-12-31', '2026-01-01')", "1");
    // One day across a month change gives 1.
    row("DATEDIFF counts month boundaries", "SELECT DATEDIFF(month, '2026-01-31', '2026-02-01')", "1");
    // One second across midnight gives 1.
    row("DATEDIFF counts day boundaries",
        "SELECT DATEDIFF(day, '2026-03-04 23:59:59', '2026-03-05 00:00:00')", "1");
    // An end before the start gives a negative count.
    row("DATEDIFF backwards is negative", "SELECT DATEDIFF(day, '2026-03-05', '2026-03-01')", "-4");
    // 2026-03-08 is a Sunday, so one week boundary lies between the Saturday and it.
    row("DATEDIFF counts week boundaries from Sunday", "SELECT DATEDIFF(week, '2026-03-07', '2026-03-08')",
        "1");
    // One second across the hour gives 1.
    row("DATEDIFF hours", "SELECT DATEDIFF(hour, '2026-03-05 08:59:59', '2026-03-05 09:00:00')", "1");
    // One second across the minute gives 1.
    row("DATEDIFF minutes", "SELECT DATEDIFF(minute, '2026-03-05 08:00:59', '2026-03-05 08:01:00')", "1");
    // This span is exactly the int maximum in seconds, the largest count that fits.
    row("DATEDIFF seconds within int", "SELECT DATEDIFF(second, '2000-01-01', '2068-01-19 03:14:07')",
        "2147483647");
    // About 126 years of seconds, far beyond int, so the statement is refused.
    row("DATEDIFF seconds beyond int is refused", "SELECT DATEDIFF(second, '1900-01-01', '2026-03-05')",
        kRefused);
    // Request 4 spans 1753 to 9999; the seconds do not fit in int.
    row("DATEDIFF seconds over the whole range is refused",
        "SELECT DATEDIFF(second, date_reported, date_for_close) FROM tbAssist WHERE assist_id = 4", kRefused);
    // The minutes do not fit either.
    row("DATEDIFF minutes over the whole range is refused",
        "SELECT DATEDIFF(minute, date_reported, date_for_close) FROM tbAssist WHERE assist_id = 4", kRefused);
    // Days over the same span, 3012153, do fit.
    row("DATEDIFF days over the whole range",
        "SELECT DATEDIFF(day, date_reported, date_for_close) FROM tbAssist WHERE assist_id = 4", "3012153");
    // A null date gives NULL.
    row("DATEDIFF with null", "SELECT DATEDIFF(day, NULL, GETDATE())", "NULL");
    // Against the clock's 2026-03-05: request 1 gives 1, request 2 gives -1, request 3 gives 4.
    row("DATEDIFF from a column to the clock",
        "SELECT assist_id, DATEDIFF(day, date_reported, GETDATE()) FROM tbAssist WHERE assist_id < 4 "
        "ORDER BY assist_id",
        "1|1; 2|-1; 3|4");
    // 2026 is not a leap year, so January 31 plus a month is clamped to February 28.
    row("DATEADD month keeps the month's last day", "SELECT DATEADD(month, 1, '2026-01-31')",
        "2026-02-28 00:00:00");
    // 9999-12-31 is the last datetime day; one more is out of range.
    row("DATEADD beyond 9999 is refused",
        "SELECT DATEADD(day, 1, date_for_close) FROM tbAssist WHERE assist_id = 4", kRefused);
    // 1753-01-01 is the first; one less is out of range.
    row("DATEADD before 1753 is refused",
        "SELECT DATEADD(day, -1, date_reported) FROM tbAssist WHERE assist_id = 4", kRefused);
    // Adding an int to a datetime adds days: 03-04 09:00 becomes 03-05 09:00.
    row("date plus days", "SELECT date_reported + 1 FROM tbAssist WHERE assist_id = 1",
        "2026-03-05 09:00:00");
    // 03-05 14:30 minus 5 days is 02-28 14:30.
    row("date minus days", "SELECT GETDATE() - 5", "2026-02-28 14:30:00");
    // Expected to fail; the difference is day zero, which casts to 0.
    row("date minus date is a date from 1900", "SELECT CAST(GETDATE() - GETDATE() AS int)", "0", kTranslator);
    // Parts of the earliest stored date.
    row("YEAR, MONTH and DAY",
        "SELECT YEAR(date_reported), MONTH(date_reported), DAY(date_reported) "
        "FROM tbAssist WHERE assist_id = 4",
        "1753|1|1");
    // Style 102 reads yyyy.mm.dd.
    row("CONVERT 102 style", "SELECT CONVERT(DATETIME, '2026.03.05', 102)", "2026-03-05 00:00:00");
    // Style 103 reads dd/mm/yyyy, day first.
    row("CONVERT 103 style", "SELECT CONVERT(DATETIME, '05/03/2026', 103)", "2026-03-05 00:00:00");
    // February 30 does not exist, so the conversion is refused.
    row("CONVERT of an impossible date is refused", "SELECT CONVERT(DATETIME, '2026-02-30 00:00:00', 102)",
        kRefused);
    // Dates before 1753 are out of datetime range.
    row("CONVERT of a date before 1753 is refused", "SELECT CONVERT(DATETIME, '1752-12-31', 102)", kRefused);
    // Text that is no date is refused.
    row("CONVERT of words is refused", "SELECT CONVERT(DATETIME, 'ontem', 102)", kRefused);
    // Style 103 writes dd/mm/yyyy.
    row("date to text, style 103",
        "SELECT CONVERT(varchar, date_reported, 103) FROM tbAssist WHERE assist_id = 1", "04/03/2026");
    // Style 108 writes hh:mm:ss.
    row("date to text, style 108",
        "SELECT CONVERT(varchar, date_reported, 108) FROM tbAssist WHERE assist_id = 5", "23:59:59");
    // The text is read as midnight 2026-03-04; requests 1, 5 and 2 lie after it, in date order.
    row("dates compare in time order",
        "SELECT assist_id FROM tbAssist WHERE date_reported > '2026-03-04' "
        "ORDER BY date_reported",
        "1; 5; 2");
    // Both range ends survive storage and return unchanged.
    row("latest date", "SELECT MAX(date_for_close), MIN(date_reported) FROM tbAssist",
        "9999-12-31 23:59:59|1753-01-01 00:00:00");
    // Builds '2026-3-5 23:59:59' from the clock (the casts give no leading zeros) and reads it
    // with style 102; requests 1, 3, 4 and 5 fall at or before it, 2 does not.
    row("end of today built from the clock",
        "SELECT COUNT(*) FROM tbAssist WHERE date_reported <= CONVERT(DATETIME, CAST(YEAR(GETDATE()) as "
        "varchar) "
        "+ '-' + CAST(MONTH(GETDATE()) as varchar) + '-' + CAST(DAY(GETDATE()) as varchar) + ' "
        "23:59:59',102)",
        "4");

    // --- Dates around Lisbon's changes of clock (the test runs in that zone) ---------------
    // A datetime has no zone: 01:30 on 2026-03-29 is a time like any other, and the hour
    // after 01:30 on 2026-10-25 is 02:30, however the workstation's clock moved.
    const auto at = [](const char *text) {
        // Style 120 reads yyyy-mm-dd hh:mi:ss, so at() puts the wall-clock text into a datetime
        // unchanged.
        return QStringLiteral("CONVERT(DATETIME, '%1', 120)").arg(QLatin1String(text));
    };
    // Each entry becomes one row: the SELECT is prefixed by the loop and the expected text is
    // plain ASCII, so it is read as Latin-1.
    const struct {
        const char *name;
        QString sql;
        const char *expected;
    } wallClock[] = {
        {"DATEADD an hour into the skipped hour", "DATEADD(hour, 1, '2026-03-29 00:30:00')",
         "2026-03-29 01:30:00"},
        {"DATEADD minutes out of the skipped hour", "DATEADD(minute, 30, '2026-03-29 01:30:00')",
         "2026-03-29 02:00:00"},
        {"DATEADD a day onto the skipped hour", "DATEADD(day, 1, '2026-03-28 01:30:00')",
         "2026-03-29 01:30:00"},
        {"DATEADD a month onto the skipped hour", "DATEADD(month, 1, '2026-02-28 01:30:00')",
         "2026-03-28 01:30:00"},
        {"DATEADD a year onto the skipped hour", "DATEADD(year, 1, '2025-03-29 01:30:00')",
         "2026-03-29 01:30:00"},
        {"DATEDIFF minutes across the skipped hour",
         "DATEDIFF(minute, '2026-03-29 00:30:00', '2026-03-29 02:30:00')", "120"},
        {"DATEDIFF minutes from the skipped hour",
         "DATEDIFF(minute, '2026-03-29 01:30:00', '2026-03-29 02:10:00')", "40"},
        {"DATEDIFF days from the skipped hour", "DATEDIFF(day, '2026-03-29 01:30:00', '2026-03-30 00:00:00')",
         "1"},
        {"CONVERT of a time in the skipped hour", at("2026-03-29 01:30:00"), "2026-03-29 01:30:00"},
        {"CONVERT 103 of a time in the skipped hour", "CONVERT(DATETIME, '29/03/2026 01:30', 103)",
         "2026-03-29 01:30:00"},
        {"CONVERT to text of a time in the skipped hour",
         "CONVERT(varchar, " + at("2026-03-29 01:30:00") + ", 108)", "01:30:00"},
        {"a day added onto the skipped hour", at("2026-03-28 01:30:00") + " + 1", "2026-03-29 01:30:00"},
        {"DATEADD an hour within the repeated hour", "DATEADD(hour, 1, '2026-10-25 01:30:00')",
         "2026-10-25 02:30:00"},
        {"DATEADD minutes through the repeated hour", "DATEADD(minute, 90, '2026-10-25 00:30:00')",
         "2026-10-25 02:00:00"},
        {"DATEADD a day onto the repeated hour", "DATEADD(day, 1, '2026-10-24 01:30:00')",
         "2026-10-25 01:30:00"},
        {"DATEADD hours back through the repeated hour", "DATEADD(hour, -2, '2026-10-25 02:30:00')",
         "2026-10-25 00:30:00"},
        {"DATEDIFF minutes across the repeated hour",
         "DATEDIFF(minute, '2026-10-25 00:30:00', '2026-10-25 02:30:00')", "120"},
        {"DATEDIFF hours out of the repeated hour",
         "DATEDIFF(hour, '2026-10-25 01:59:59', '2026-10-25 02:00:00')", "1"},
        {"CONVERT of a time in the repeated hour", at("2026-10-25 01:30:00"), "2026-10-25 01:30:00"},
        {"CONVERT 103 of a time in the repeated hour", "CONVERT(DATETIME, '25/10/2026 01:30', 103)",
         "2026-10-25 01:30:00"},
        {"a day added onto the repeated hour", at("2026-10-24 01:30:00") + " + 1", "2026-10-25 01:30:00"},
        {"half a day added across the repeated hour", at("2026-10-25 00:30:00") + " + 0.5",
         "2026-10-25 12:30:00"},
    };
    // Each case goes through row(), so it runs on both back ends like every other row.
    for (const auto &c : wallClock)
        row(c.name, QStringLiteral("SELECT ") + c.sql, QString::fromLatin1(c.expected));

    // --- LIKE -------------------------------------------------------------------------------
    row("LIKE ignores case", users + "username LIKE 'RU%'", "Rui");
    // Without the accent, 'alv%' does not match Álvaro.
    row("LIKE keeps accents apart", users + "username LIKE 'alv%'", "");
    // The accented pattern matches regardless of case.
    row("LIKE with the accent, ignoring case", users + "username LIKE N'ÁL%'", "Álvaro");
    // Each '_' is exactly one character, so only three-letter Rui matches.
    row("LIKE with one-letter wildcards", users + "username LIKE '_u_'", "Rui");
    // Both words are matched in order, ignoring case: 'Ana Sousa'.
    row("LIKE the program's pattern of two words",
        "SELECT user_id FROM tbUsers WHERE nome LIKE '%ana%sousa%'", "1");
    // Note 5's body 'ção' contains çã ignoring case.
    row("LIKE beyond ASCII", "SELECT id FROM notes WHERE body LIKE N'%ÇÃ%'", "5");
    // Nulls are not counted, so the total comes only from names without an a.
    row("NOT LIKE", "SELECT COUNT(*) FROM tbUsers WHERE username NOT LIKE '%a%'", "12");
    // The null user never matches; the empty name does, leaving 22 of 23.
    row("LIKE never matches null", "SELECT COUNT(*) FROM tbUsers WHERE username LIKE '%'", "22");
    // ESCAPE '!' makes '!%' a literal percent sign, found in user 22's name '50%'.
    row("LIKE with ESCAPE", "SELECT user_id FROM tbUsers WHERE nome LIKE '%!%' ESCAPE '!'", "22");
    // The pattern is C:\% in SQL; the backslash is literal and % still a wildcard.
    row("LIKE with a backslash is no escape", users + "username LIKE 'C:\\%'", "C:\\dados");
    // No name ends in a backslash, so nothing matches.
    row("LIKE ending in a backslash", users + "username LIKE '%\\'", "");
    // The set matches r or z, ignoring case: Rui and Zé.
    row("LIKE with a set", users + "username LIKE '[rz]%' ORDER BY username", "Rui; Zé");
    // The joined pattern '%[[]z]%' uses [[] for a literal bracket, finding user 23's '[z]'.
    row("LIKE with a set built by joining", users + "nome LIKE '%' + '[[]z]%'", "a_b");
    // In LIKE the pattern's trailing blank counts, so 'rui ' does not match 'Rui'.
    row("LIKE with a trailing blank in the pattern", users + "username LIKE 'rui '", "");

    // --- Nulls and CASE --------------------------------------------------------------------
    row("equal to null finds nothing", "SELECT COUNT(*) FROM tbUsers WHERE password = NULL", "0");
    // Five users have a password, so 18 of 23 are null.
    row("IS NULL", "SELECT COUNT(*) FROM tbUsers WHERE password IS NULL", "18");
    // Note 3's null n becomes -1.
    row("ISNULL of a null number", "SELECT ISNULL(n, -1) FROM notes WHERE id = 3", "-1");
    // software is NULL, 0, NULL, 1, NULL for requests 1 to 5; = 0 is unknown for nulls, so the IS
    // NULL branch is reached.
    row("CASE with a null",
        "SELECT CASE WHEN software = 0 THEN 'n' WHEN software IS NULL THEN 'null' ELSE 's' END "
        "FROM tbAssist ORDER BY assist_id",
        "null; n; null; s; null");
    // Requests 1, 2, 3 and 5: four of five.
    row("flags tested as = 0 or is null",
        "SELECT COUNT(*) FROM tbAssist WHERE software = 0 OR software IS NULL", "4");
    // MAX over no rows is NULL.
    row("MAX of nothing is null", "SELECT MAX(duracao) FROM tbAssist WHERE assist_id > 99", "NULL");
    // COUNT over no rows is 0.
    row("COUNT of nothing is zero", "SELECT COUNT(*) FROM tbAssist WHERE assist_id > 99", "0");
    // Only user 20 is '', and the null user does not count.
    row("empty text is not null", "SELECT COUNT(*) FROM tbUsers WHERE username = ''", "1");

    // --- Identifiers ---------------------------------------------------------------------------
    row("bracketed names", "SELECT [user_id] FROM [tbUsers] WHERE [username] = 'maria'", "15");
    // A doubled quote inside a quoted alias stands for one quote, so the column is named c"d.
    row("alias with a doubled quote", "SELECT 1 AS \"c\"\"d\"", "columns: c\"d; 1");
    // Brackets allow a blank inside the alias.
    row("bracketed alias with a blank", "SELECT 1 AS [o total]", "columns: o total; 1");
    // The alias case is kept in the header; the count of 23 is the single row.
    row("alias keeps its case", "SELECT COUNT(*) AS Total FROM tbUsers", "columns: Total; 23");

    // --- The program's own statements with edge values -------------------------------------
    row("login by name and password",
        "SELECT user_id FROM tbUsers WHERE username = 'TECNICO' AND password = 'Sup3r'", "17");
    // The password uses the same case-insensitive comparison, so 'SUP3R' matches.
    row("login is case-insensitive in the password too",
        "SELECT user_id FROM tbUsers WHERE username = 'tecnico' AND password = 'SUP3R'", "17");
    // The name is built with CHAR(39) instead of a doubled quote.
    row("a name with an apostrophe, written as the program writes it",
        "SELECT user_id FROM tbUsers WHERE username = 'O' + CHAR(39) + 'Neil'", "3");
    // SELECT * lists every column of the fixture's table in its own order, with the clock's time
    // appended last.
    row("the request editor's read with the clock",
        "SELECT *, GETDATE() as CDATA FROM tbAssist WHERE assist_id = 2",
        "2|NULL|Rede   |Rui|0|0|0|0|2026-03-06 09:00:00|2026-03-06 09:00:00|2026-03-09 00:00:00|NULL|0|NULL|"
        "NULL|NULL|2026-03-05 14:30:00");
    // Open requests are 1, 2, 4 and 5; newest first they are 2, 5, 1, 4, and TOP 3 keeps 2, 5, 1.
    row("the queue of open requests, newest first",
        "SELECT TOP 3 assist_id FROM tbAssist WHERE closed = 0 ORDER BY date_reported DESC", "2; 5; 1");
    // 'RUI' matches both Rui (2) and rui (3).
    row("requests of a technician, any case",
        "SELECT assist_id FROM tbAssist WHERE tecnico = 'RUI' "
        "ORDER BY assist_id",
        "2; 3");
    // 'Impressora não imprime' has 'imp' after 'não'.
    row("the catalogue search of a description",
        "SELECT assist_id FROM tbAssist WHERE descrit LIKE '%não%imp%'", "1");
    // [%] matches a literal percent, finding 'Erro 50% no disco'.
    row("search for a percent sign through a set",
        "SELECT assist_id FROM tbAssist WHERE descrit LIKE '%50[%]%'", "3");
    // On 2026-03-05: 30 + 5 + 10 - 7 = 38; the entry at 23:59:30 is inside the upper bound.
    row("the work entries of a day",
        "SELECT SUM(duracao) FROM tbAssist_Details WHERE data >= "
        "CONVERT(DATETIME,'2026-03-05 00:00:00',102) AND data <= "
        "CONVERT(DATETIME,'2026-03-05 23:59:59',102)",
        "38");
    // runAll's transaction makes the count 1 on both back ends.
    row("the probe", "SELECT @@TRANCOUNT as flTrans", "1");
    // The insert and read share one transaction and are rolled back with it.
    change("insert of a name with accents reads back",
           {"INSERT INTO tbUsers (user_id, username, nome) VALUES (30, N'Ção ~ Ω', N'São João')",
            "SELECT username, nome FROM tbUsers WHERE user_id = 30"},
           "Ção ~ Ω|São João");
    // The stored trailing blanks must survive to the join; expected to fail.
    change("insert keeps trailing blanks",
           {"INSERT INTO notes (id, body) VALUES (30, 'x  ')", "SELECT body + '|' FROM notes WHERE id = 30"},
           "x  |", kTranslator);
    // The stored value is the manual clock's instant.
    change("update with GETDATE stores the clock",
           {"UPDATE tbAssist SET date_agendado = GETDATE() WHERE assist_id = 3",
            "SELECT date_agendado FROM tbAssist WHERE assist_id = 3"},
           "2026-03-05 14:30:00");
    // The guard matches only if the description compares ignoring case and the date reads back
    // equal.
    change("guarded update matches the value read back",
           {"UPDATE tbAssist SET duracao = 31 WHERE assist_id = 1 AND descrit = 'IMPRESSORA NÃO IMPRIME' AND "
            "date_reported = CONVERT(DATETIME,'2026-03-04 09:00:00',102)",
            "SELECT duracao FROM tbAssist WHERE assist_id = 1"},
           "31");
    // The stored 'Rede   ' equals 'Rede' under padding, so the update applies.
    change("guarded update on a text with trailing blanks",
           {"UPDATE tbAssist SET duracao = 1 WHERE assist_id = 2 AND descrit = 'Rede'",
            "SELECT duracao FROM tbAssist WHERE assist_id = 2"},
           "1");
    // Request 4 holds the int maximum, so adding 1 is refused and the row gives kRefused.
    change("update adds to the largest int and is refused",
           {"UPDATE tbAssist SET duracao = duracao + 1 WHERE assist_id = 4"}, kRefused);
    // Details use ids 1 to 5, so the inserted row gets 6.
    change(
        "identity after an insert",
        {"INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (2, GETDATE(), 'Rui', 1)",
         "SELECT @@Identity as last"},
        "6");
    // 'ANA' deletes Ana and ana (ids 1 and 2), leaving 3.
    change("delete by a name in capitals",
           {"DELETE FROM tbAssist_Details WHERE tecnico = 'ANA'", "SELECT COUNT(*) FROM tbAssist_Details"},
           "3");
    // A table the fixture never creates is an error.
    row("statement against a missing table is refused", "SELECT * FROM tbNothing", kRefused);
    // Unparsable text is an error on both sides.
    row("a syntax error is refused", "SELECT FROM WHERE", kRefused);
}

// Runs one row on both connections and compares the joined outputs with the expected text repeated
// for both.
void TestDifferential::sameOnBoth()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(QString, knownFix);
    // m_pg stays closed when the server was unavailable in initTestCase.
    if (!m_pg.isOpen())
        QSKIP("no server");
    // Every row starts from the same instant.
    m_clock->set(kNow);
    // The expected text decides whether column names are part of the result.
    const bool names = expected.startsWith(kColumns);
    // Both outputs go into one string so a failure shows both back ends together; the embedded
    // connection runs first, each in its own rolled-back transaction.
    const QString got = QStringLiteral("embedded: ") + runAll(m_lite, steps, names) +
                        QStringLiteral("\nserver: ") + runAll(m_pg, steps, names);
    // Both sides must equal the same expected text.
    const QString want = QStringLiteral("embedded: ") + expected + QStringLiteral("\nserver: ") + expected;
    // With Abort, an expected mismatch ends the row as an expected failure; if the comparison
    // passes instead, QtTest reports an unexpected pass.
    if (!knownFix.isEmpty())
        QEXPECT_FAIL("", qPrintable(knownFix), Abort);
    QCOMPARE(got, want);
}

// The numbers count days from 1900-01-01: 46108 is 2026-03-29, the night Lisbon skips an hour.
void TestDifferential::dayNumbersOnTheEmbeddedFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // Days since 1900-01-01, counted without the zone's history (Lisbon's clocks were then 36 min behind
    // Greenwich).
    QTest::newRow("a day number read as a date")
        << "SELECT CAST(46108.0625 AS datetime)" << QStringLiteral("2026-03-29 01:30:00");
    // Day 46108 is midnight; one hour later is 01:00.
    QTest::newRow("DATEADD onto a day number")
        << "SELECT DATEADD(hour, 1, 46108)" << QStringLiteral("2026-03-29 01:00:00");
    // Midnight to 02:00 on that day is 120 minutes, counted on the wall clock.
    QTest::newRow("DATEDIFF from a day number")
        << "SELECT DATEDIFF(minute, 46108, '2026-03-29 02:00:00')" << QStringLiteral("120");
}

// The server's link refuses a number where a date is due, so these rows stand on the
// embedded file alone.
void TestDifferential::dayNumbersOnTheEmbeddedFile()
{
    // Only one connection is involved, so no expected text per back end is needed.
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // m_lite is opened only after the server check in initTestCase passes, so the same condition
    // skips these rows.
    if (!m_lite.isOpen())
        QSKIP("no server");
    // Single statement, no column header.
    QCOMPARE(runAll(m_lite, {sql}, false), expected);
}

// Builds main() without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDifferential)
#include "tst_Differential.moc"
