// The program's own statements give the same rows on the embedded file and on the server,
// from one fixture under one fixed clock, including the edges of time.

#include "foundation/db/Connection.h"
#include "foundation/services/Clock.h"
#include "mainwindow/QueueQueries.h"
#include "telephony/CallQueries.h"
#include "tests/support/TestDatabase.h"
#include "worktime/DailyStats.h"

#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using namespace orvane;
using orvane::test::PgTestDatabase;
using orvane::test::PgTestServer;
using orvane::test::TestDatabase;

namespace {

// Lisbon moved its clocks from 01:00 to 02:00 on 2026-03-29: 01:30 that night never was.
const QDateTime kNow(QDate(2026, 3, 30), QTime(10, 0));

// Each request is named for the edge it stands on; deadlines are recorded (date_for_close)
// or follow from the report (two days later).
const char *const kLic = R"(
INSERT INTO tbClients_Main (cliente_main_id, descrit, chave, contrato, contrato_inicio, contrato_meses, contrato_horas, contacto_nome, telefone, email)
VALUES (1, 'Águas do Sul', 'AGS', 1, '2025-01-31 00:00:00', 1, 10, 'Ana', '210000000', 'a@x.pt'),
       (2, 'Beta Lda', 'BET', 1, '2024-11-15 00:00:00', 3, 20.5, NULL, '219999999', NULL),
       (3, 'Zeta', 'ZET', 0, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO tbAssist_Tipos (tipo_id, descrit) VALUES (1, 'Geral');
INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit) VALUES (1, 1, 'Rui');
INSERT INTO tbAssist (assist_id, cliente_main_id, tipo_id, utilizador_id, prioridade_id, tecnico, closed, terceiros, software, presente, activo,
                      date_reported, date_for_close, date_closed, date_agendado, descrit) VALUES
 (1, 1, 1, 1, 1, 'TECNICO', 0, 0, 0, 0, 0, '2026-03-20 09:00:00', '2026-03-29 10:01:00', NULL, NULL, 'late 23 h 59 min'),
 (2, 1, 1, 1, 2, 'TECNICO', 0, 0, 0, 0, 0, '2026-03-20 09:00:00', '2026-03-29 10:00:00', NULL, NULL, 'late exactly one day'),
 (3, 1, 1, 1, 3, 'TECNICO', 0, 0, 0, 0, 0, '2026-03-20 09:00:00', '2026-03-29 10:00:30', NULL, NULL, 'a day late within the same minute'),
 (4, 2, 1, NULL, NULL, 'OUTRO', 1, 0, 0, 0, 0, '2026-03-10 09:00:00', '2026-03-19 23:59:50', '2026-03-20 00:00:10', NULL, 'closed across midnight'),
 (5, 2, 1, NULL, 1, 'OUTRO', 1, 0, 0, 0, 0, '2026-03-26 10:00:00', '2026-03-28 10:00:00', '2026-03-29 10:00:00', NULL, 'closed across the change of clock'),
 (6, 2, 1, NULL, 1, 'OUTRO', 1, 0, 0, 0, 0, '2026-03-27 01:30:00', NULL, '2026-03-30 01:30:00', NULL, 'deadline in the hour that never was'),
 (7, 3, 1, NULL, 1, 'TECNICO', 0, 1, 0, 0, 0, '2026-03-29 08:00:00', NULL, NULL, NULL, 'third party, not late'),
 (8, 3, 1, NULL, 1, 'TECNICO', 0, 0, 1, 0, 0, '2026-03-01 08:00:00', NULL, NULL, NULL, 'software, late'),
 (9, 3, 1, NULL, 1, NULL, 0, 0, 0, 1, 1, '2026-03-30 09:00:00', NULL, NULL, NULL, 'present machine, counter paused'),
 (10, 3, 1, NULL, 1, 'TECNICO', 0, 0, 0, 0, 0, '2026-03-30 09:59:00', NULL, NULL, '2026-04-02 09:00:00', 'scheduled'),
 (11, 3, 1, NULL, NULL, 'TECNICO', 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, 'no dates at all');
INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES
 (1, '2026-03-30 00:00:00', 'TECNICO', 30), (1, '2026-03-29 23:59:00', 'TECNICO', 45),
 (2, '2026-03-05 10:00:00', 'TECNICO', 120), (4, '2026-02-27 12:00:00', 'OUTRO', 600),
 (5, '2026-03-29 01:30:00', 'OUTRO', 15), (3, '2026-03-31 00:00:00', 'TECNICO', 5);
)";

// Call-log rows sit on midnight edges and in the missing hour, and the contact's phone is stored
// with blanks around it; one call has an empty caller.
const char *const kMain = R"(
INSERT INTO tbContactos (contacto_id, nome_union, chave) VALUES (1, 'Ana Sul', 'AGS');
INSERT INTO tbContactos_Telefones (contacto_id, telefone) VALUES (1, ' 210000000 ');
INSERT INTO tbRDIS_Server (rdis_id, data, call_from, call_to, recebida) VALUES
 (1, '2026-03-29 00:00:00', '210000000', '200', 1), (2, '2026-03-29 23:59:59', '219999999', '200', 0),
 (3, '2026-03-30 00:00:00', '210000000', '201', 0), (4, '2026-03-29 01:30:00', '', '200', 1);
)";

// A value as both back ends must agree on it: dates to the second, numbers by value.
QString normalised(const QVariant &v)
{
    // A SQL NULL from either back end, and an invalid value, both become the literal text NULL.
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        // Milliseconds are dropped, so only the second has to agree.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        // A date-only value prints with 00:00:00, the same text as a date-time at midnight, so a
        // date on one back end matches a midnight date-time on the other.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Twelve significant digits print 3.0 as "3" and 20.5 as "20.5", so a whole number read
        // back as a double on one side matches an integer on the other.
        return QString::number(v.toDouble(), 'g', 12);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        // Integers and booleans go through toLongLong, so true prints as "1" and matches a stored
        // 1.
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// Turns each row into "column=value | column=value" text, with column names lower-cased. Rows keep
// the order the recordset gives, so the comparison is order-sensitive and a statement must order
// its rows the same way on both back ends.
QStringList rowsOf(Connection &cn, const QString &sql)
{
    Recordset rs = cn.execute(sql);
    const QStringList columns = rs.columns();
    QStringList rows;
    while (!rs.eof()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << columns.at(i).toLower() + QLatin1Char('=') + normalised(rs.value(i));
        rows << cells.join(QStringLiteral(" | "));
        rs.moveNext();
    }
    return rows;
}

} // namespace

// initTestCase builds the same data on the embedded file and on the server. sameRows runs each
// program statement on both and compares the text rows. daysLate checks fixed expected values from
// one view on both.
class TestSameRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRows_data();
    void sameRows();
    void daysLate_data();
    void daysLate();

private:
    // Holds the embedded database files for the life of the whole test case.
    QTemporaryDir m_dir;
    // Stood still at kNow and installed program-wide in initTestCase.
    ManualClock m_clock{kNow};
    // Server databases, built from schema scripts and the embedded files.
    std::unique_ptr<PgTestDatabase> m_pgLic;
    std::unique_ptr<PgTestDatabase> m_pgMain;
    // One lic and one main connection for each back end; they are opened last in initTestCase.
    std::unique_ptr<Connection> m_fileLic, m_fileMain, m_serverLic, m_serverMain;
};

void TestSameRows::initTestCase()
{
    // TZ is set and tzset applied before any date is converted, so local time follows the zone
    // that has the missing hour.
    qputenv("TZ", "Europe/Lisbon");
    tzset();
    if (!PgTestServer::requireOrSkip())
        return;
    QVERIFY(m_dir.isValid());
    // Creates the lic and main files from kLic and kMain.
    TestDatabase::create(m_dir.path(), QString::fromUtf8(kLic), QString::fromUtf8(kMain));
    // The views of both read a clock of their own; stood still at the workstation's.
    TestDatabase::exec(TestDatabase::licFile(m_dir.path()),
                       QStringLiteral("INSERT INTO orvane_clock (now) VALUES ('%1')")
                           .arg(kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    // The types script comes first in both databases, ahead of each database's own schema.
    const QString types = PgTestServer::schema(QStringLiteral("tsql.sql"));
    m_pgLic = std::make_unique<PgTestDatabase>(
        QStringLiteral("samelic"), QStringList{types, PgTestServer::schema(QStringLiteral("licserver.sql"))},
        TestDatabase::licFile(m_dir.path()));
    m_pgMain = std::make_unique<PgTestDatabase>(
        QStringLiteral("samemain"), QStringList{types, PgTestServer::schema(QStringLiteral("nextrel.sql"))},
        TestDatabase::mainFile(m_dir.path()));
    // A database-level setting applies only to sessions opened after it, so the clock is stored
    // before the connections below are opened.
    for (PgTestDatabase *db : {m_pgLic.get(), m_pgMain.get()})
        db->exec(QStringLiteral("ALTER DATABASE \"%1\" SET orvane.clock = '%2'")
                     .arg(db->name(), kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    setClock(&m_clock);
    // open throws if the connection cannot be made, which fails initTestCase.
    const auto open = [](const QString &cs) {
        auto cn = std::make_unique<Connection>();
        cn->open(cs);
        return cn;
    };
    m_fileLic = open(TestDatabase::licString(m_dir.path()));
    m_fileMain = open(TestDatabase::mainString(m_dir.path()));
    m_serverLic = open(m_pgLic->connectionString());
    m_serverMain = open(m_pgMain->connectionString());
}

// Connections are released before the databases they point to, then the program clock is unset so
// nothing is left using m_clock.
void TestSameRows::cleanupTestCase()
{
    m_fileLic.reset();
    m_fileMain.reset();
    m_serverLic.reset();
    m_serverMain.reset();
    m_pgLic.reset();
    m_pgMain.reset();
    setClock(nullptr);
}

// Each row holds a statement the program builds; calls picks the main databases instead of the lic
// ones.
void TestSameRows::sameRows_data()
{
    QTest::addColumn<bool>("calls");
    QTest::addColumn<QString>("sql");
    const QString me = QStringLiteral("TECNICO");
    for (int tab = 1; tab <= QueueQueries::kTabCount; ++tab) {
        // Both queries are optional, so a tab without a query adds no row.
        if (const auto list = QueueQueries::listQuery(tab, me))
            QTest::addRow("queue %d", tab) << false << *list;
        if (const auto counter = QueueQueries::counterQuery(tab, me))
            QTest::addRow("counter %d", tab) << false << *counter;
    }
    QTest::newRow("search") << false << QueueQueries::searchQuery(QStringLiteral("late"));
    // Three consecutive days: the night of the clock change, kNow's day and the day after; the
    // calls rows cover midnight edges.
    for (const QDate &day : {QDate(2026, 3, 29), QDate(2026, 3, 30), QDate(2026, 3, 31)}) {
        QTest::addRow("statistics %s", qPrintable(day.toString(Qt::ISODate)))
            << false << DailyStats::statsSql(me, day);
        QTest::addRow("calls %s", qPrintable(day.toString(Qt::ISODate)))
            << true << CallQueries::calls(day, day);
    }
    // With no technician given, the statistics are built for kNow's day.
    QTest::newRow("statistics without technician")
        << false << DailyStats::statsSql(std::nullopt, kNow.date());
    QTest::newRow("calls of two days") << true << CallQueries::calls(QDate(2026, 3, 29), QDate(2026, 3, 30));
    for (int customer : {1, 2, 3})
        QTest::addRow("consumption %d", customer)
            << false
            << QStringLiteral("SELECT * FROM vwClients_Main_Renovacoes_Completo WHERE cliente_main_id = %1")
                   .arg(customer);
    QTest::newRow("contact lines") << false
                                   << QStringLiteral("SELECT cliente_main_id, contacto FROM vwClients_Main "
                                                     "ORDER BY cliente_main_id");
    QTest::newRow("queue view") << false
                                << QStringLiteral("SELECT * FROM vwAssist_software ORDER BY assist_id");
}

// Both rowsOf calls must give the same list in the same order; QCOMPARE reports the first row that
// differs.
void TestSameRows::sameRows()
{
    QFETCH(bool, calls);
    QFETCH(QString, sql);
    Connection &file = calls ? *m_fileMain : *m_fileLic;
    Connection &server = calls ? *m_serverMain : *m_serverLic;
    const QStringList embedded = rowsOf(file, sql);
    const QStringList onServer = rowsOf(server, sql);
    QCOMPARE(embedded, onServer);
}

void TestSameRows::daysLate_data()
{
    QTest::addColumn<int>("assistId");
    QTest::addColumn<int>("atrazo");
    QTest::addColumn<QString>("status");
    // The server counts minute boundaries: late by 23:59:30 within the same minute is a day.
    QTest::newRow("late 23 h 59 min") << 1 << 0 << QStringLiteral("Em atraso");
    QTest::newRow("late exactly one day") << 2 << 1 << QStringLiteral("Em atraso");
    // The deadline at 10:00:30 counts from its minute, 10:00, so 10:00 a day later is one whole
    // day.
    QTest::newRow("a day late within the same minute") << 3 << 1 << QStringLiteral("Em atraso");
    // Closed 20 seconds after a deadline just before midnight: 0 days.
    QTest::newRow("closed across midnight") << 4 << 0 << QStringLiteral("Concluído");
    // Deadline and closing are 24 wall-clock hours apart across the night the clock moved, and
    // this counts as one day.
    QTest::newRow("closed across the change of clock") << 5 << 1 << QStringLiteral("Concluído");
    // With no recorded deadline, the deadline is two days after the report, at the 01:30 that
    // never happened; closing at 01:30 a day later is one day.
    QTest::newRow("deadline in the hour that never was") << 6 << 1 << QStringLiteral("Concluído");
    QTest::newRow("third party, not late") << 7 << 0 << QStringLiteral("Pendente em terceiros");
    QTest::newRow("scheduled") << 10 << 0 << QStringLiteral("Agendado");
    QTest::newRow("no dates at all") << 11 << 0 << QStringLiteral("Pendente");
}

// Each back end must give the expected values, not just agree with the other, since both could be
// wrong in the same way.
void TestSameRows::daysLate()
{
    QFETCH(int, assistId);
    QFETCH(int, atrazo);
    QFETCH(QString, status);
    const QString sql =
        QStringLiteral("SELECT atrazo, status FROM vwAssist_software WHERE assist_id = %1").arg(assistId);
    for (Connection *cn : {m_fileLic.get(), m_serverLic.get()}) {
        Recordset rs = cn->execute(sql);
        // A missing row would fail here before any field is read.
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("atrazo")).toInt(), atrazo);
        QCOMPARE(rs.field(QStringLiteral("status")).toString(), status);
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSameRows)
#include "tst_SameRows.moc"
