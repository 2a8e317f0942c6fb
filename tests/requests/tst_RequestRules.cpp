/*
 * Tests the request rules that need no window. It covers how the four kind flags become a kind
 * number, the exact SQL text built to save a request, how the duration text becomes a SQL literal,
 * and which gap blocks a save. It also covers what closing a request changes, deadlines, the
 * hour-limit check, consumption marks, and the option catalogue's statements and note appending.
 * Expected SQL is compared whole, so any change of spacing, column order or quoting fails a test.
 */
#include "requests/Consumption.h"
#include "requests/OptionCatalog.h"
#include "requests/RequestKinds.h"
#include "requests/RequestRules.h"

#include <QLocale>
#include <QTest>

using namespace orvane;

namespace {
// A default QVariant plays the database null in the rows below. Several rows check that it behaves
// exactly like QVariant(0).
const QVariant kNull = QVariant();
}

class tst_RequestRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test: the rows use comma decimals and dot grouping such as '1.000,00',
    // which matches the Portuguese (Portugal) locale set as default here.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal)); }

    // Each row gives the remote, internet, presente and software flags, then the expected kind. A
    // flag later in that order overrides an earlier one: remote with software gives 4, internet
    // with presente gives 2. Null and zero are both off, giving kind 1, and any non-zero value
    // counts as set, so -1 for remote gives 0 like 1 does.
    void kindFromFlags_data()
    {
        QTest::addColumn<QVariant>("remote");
        QTest::addColumn<QVariant>("internet");
        QTest::addColumn<QVariant>("presente");
        QTest::addColumn<QVariant>("software");
        QTest::addColumn<int>("kind");
        QTest::newRow("remote and software: the later flag wins")
            << QVariant(1) << QVariant(0) << QVariant(0) << QVariant(1) << 4;
        QTest::newRow("all zero is on site") << QVariant(0) << QVariant(0) << QVariant(0) << QVariant(0) << 1;
        QTest::newRow("all null is on site") << kNull << kNull << kNull << kNull << 1;
        QTest::newRow("remote alone") << QVariant(1) << kNull << kNull << kNull << 0;
        QTest::newRow("internet and presente: presente is later")
            << kNull << QVariant(1) << QVariant(1) << kNull << 2;
        QTest::newRow("any non-zero counts")
            << QVariant(-1) << QVariant(0) << QVariant(0) << QVariant(0) << 0;
    }
    void kindFromFlags()
    {
        QFETCH(QVariant, remote);
        QFETCH(QVariant, internet);
        QFETCH(QVariant, presente);
        QFETCH(QVariant, software);
        QFETCH(int, kind);
        QCOMPARE(RequestKinds::fromFlags(remote, internet, presente, software), kind);
    }

    // One form carries a quote in the description, the word null as the user, the no-date value as
    // closing date, a grouped duration and the Internet kind. Both statements are then compared
    // character for character.
    void statementsAreExact()
    {
        RequestForm f;
        f.cliente = QStringLiteral("1");
        f.tipo = QStringLiteral("2");
        // Passed through unquoted: the expected UPDATE has utilizador_id = null and the INSERT a
        // bare null in that place.
        f.utilizador = QStringLiteral("null");
        f.prioridade = QStringLiteral("3");
        f.dateReported = QDateTime(QDate(2009, 3, 3), QTime(14, 5, 9));
        f.dateClosed = QDateTime(QDate(1900, 1, 1), QTime(0, 0)); // the no-date value
        f.descrit = QStringLiteral("O'Neil");
        f.descritClosed = QString();
        f.tecnico = QStringLiteral("rui");
        f.duracao = QStringLiteral("1.000,00");
        f.closed = true;
        f.garantia = true;
        f.kind = RequestKinds::Internet;

        // Traced from the expected text: 'O'Neil' becomes 'O' + CHAR(39) + 'Neil', and the
        // reported date goes out as a CONVERT with style 102. The 1900 closing date and the unset
        // dates become null, '1.000,00' becomes 1000, and Internet sets internet = 1 with the
        // other three flags 0. The doubled spaces are part of the exact text.
        QCOMPARE(RequestRules::updateSql(f, 42),
                 QStringLiteral(
                     "UPDATE tbAssist SET  cliente_main_id = 1,  tipo_id = 2,  utilizador_id =  null,  "
                     "prioridade_id =  3,  date_reported = CONVERT(DATETIME,'2009-03-03 14:05:09',102),  "
                     "descrit = 'O' + CHAR(39) + 'Neil',  closed = 1,  terceiros = 0,  date_closed = null,  "
                     "date_for_close = null,  date_agendado = null,  descrit_closed = null,  tecnico = "
                     "'rui',  duracao = 1000,  sucess = 1,  garantia = 1,  remote = 0,  internet = 1,  "
                     "software = 0,  presente = 0  WHERE assist_id = 42"));
        // The INSERT lists its columns in another order than the UPDATE. It ends with date_created
        // set by GETDATE() on the server.
        QCOMPARE(RequestRules::insertSql(f),
                 QStringLiteral(
                     "INSERT INTO tbAssist (cliente_main_id, tipo_id, utilizador_id, prioridade_id, "
                     "date_reported, date_agendado, terceiros, date_for_close, descrit, closed, "
                     "date_closed, descrit_closed, tecnico, duracao, sucess, garantia, remote, internet, "
                     "presente, software, date_created) VALUES (1, 2, null, 3, "
                     "CONVERT(DATETIME,'2009-03-03 14:05:09',102), null, 0, null, 'O' + CHAR(39) + "
                     "'Neil', 1, null, null, 'rui', 1000,  1, 1, 0, 1, 0, 0, GETDATE() )"));
    }

    // The literal is the whole number of the text read in the default locale. Grouping dots go and
    // ',00' decimals vanish (15,00 → 15), while plain digits and a minus sign pass through. Text
    // that does not parse, empty or letters, becomes the SQL word null.
    void durationLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("grouped as loaded") << QStringLiteral("1.000,00") << QStringLiteral("1000");
        QTest::newRow("two decimals") << QStringLiteral("15,00") << QStringLiteral("15");
        QTest::newRow("typed plainly") << QStringLiteral("45") << QStringLiteral("45");
        QTest::newRow("empty") << QString() << QStringLiteral("null");
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("null");
        QTest::newRow("negative") << QStringLiteral("-15") << QStringLiteral("-15");
    }
    void durationLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(RequestRules::durationLiteral(text), literal);
    }

    // A missing customer wins over every other gap, since that row also lacks technician and type.
    // A technician is required only when the duration counts as non-zero: '0' and empty need none,
    // but '0,00', the form a loaded zero takes, does ask for one.
    void checkSave_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("duracao");
        QTest::addColumn<QString>("tecnico");
        QTest::addColumn<bool>("tipo");
        QTest::addColumn<int>("problem");
        using P = RequestRules::SaveProblem;
        QTest::newRow("no customer first") << false << "30"
                                           << "" << false << int(P::NoCustomer);
        QTest::newRow("duration 0 needs no technician") << true << "0"
                                                        << "" << true << int(P::None);
        QTest::newRow("empty duration needs no technician") << true << ""
                                                            << "" << true << int(P::None);
        QTest::newRow("duration 30 needs a technician") << true << "30"
                                                        << "" << true << int(P::NoTecnico);
        QTest::newRow("a loaded zero reads 0,00") << true << "0,00"
                                                  << "" << true << int(P::NoTecnico);
        QTest::newRow("no type") << true << "30"
                                 << "rui" << false << int(P::NoTipo);
        QTest::newRow("complete") << true << "30"
                                  << "rui" << true << int(P::None);
    }
    void checkSave()
    {
        QFETCH(bool, customer);
        QFETCH(QString, duracao);
        QFETCH(QString, tecnico);
        QFETCH(bool, tipo);
        QFETCH(int, problem);
        QCOMPARE(int(RequestRules::checkSave(customer, duracao, tecnico, tipo)), problem);
    }

    // Each row gives the closed box, the running counter, the notes and duration texts, then the
    // expected refusal. When nothing is refused it also gives whether the closing date is set, the
    // resulting duration text and whether the counter box stays enabled.
    void closeCheck_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("activo");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("duracao");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("setDate");
        QTest::addColumn<QString>("newDuracao");
        QTest::addColumn<bool>("activoEnabled");
        using C = RequestRules::CloseCheck;
        QTest::newRow("counter running") << true << true << "notas"
                                         << "0" << int(C::CounterRunning) << false << "0" << true;
        QTest::newRow("no notes") << true << false << ""
                                  << "0" << int(C::NoNotes) << false << "0" << true;
        // Closing with notes and a '0' duration sets the closing date, raises the duration to 15
        // and disables the counter box.
        QTest::newRow("notes and 0: date and 15") << true << false << "notas"
                                                  << "0" << int(C::None) << true << "15" << false;
        // Unticking closed also turns '0' into 15, but sets no date and leaves the counter box
        // enabled.
        QTest::newRow("clearing also raises 0 to 15") << false << false << "notas"
                                                      << "0" << int(C::None) << false << "15" << true;
        QTest::newRow("a loaded zero is left alone") << true << false << "notas"
                                                     << "0,00" << int(C::None) << true << "0,00" << false;
    }
    void closeCheck()
    {
        QFETCH(bool, closed);
        QFETCH(bool, activo);
        QFETCH(QString, notes);
        QFETCH(QString, duracao);
        QFETCH(int, refusal);
        QFETCH(bool, setDate);
        QFETCH(QString, newDuracao);
        QFETCH(bool, activoEnabled);
        const auto r = RequestRules::closeCheck(closed, activo, notes, duracao);
        QCOMPARE(int(r.refusal), refusal);
        // The other result fields mean something only when nothing was refused, so a refused row
        // stops after the refusal check.
        if (r.refusal != RequestRules::CloseCheck::None)
            return;
        QCOMPARE(r.setDateClosed, setDate);
        QCOMPARE(r.duracao, newDuracao);
        QCOMPARE(r.activoEnabled, activoEnabled);
    }

    // With contract 1 and a response time, the deadline is the reported time plus that many hours:
    // 14:05 plus 8 h gives 22:05 the same day. Contract 0, a null contract or a null response time
    // each give 48 hours instead.
    void deadline_data()
    {
        QTest::addColumn<QVariant>("contrato");
        QTest::addColumn<QVariant>("prazo");
        QTest::addColumn<int>("hours");
        QTest::newRow("contract: response time") << QVariant(1) << QVariant(8) << 8;
        QTest::newRow("no contract: two days") << QVariant(0) << QVariant(8) << 48;
        QTest::newRow("contract unknown: two days") << kNull << QVariant(8) << 48;
        QTest::newRow("no response time: two days") << QVariant(1) << kNull << 48;
    }
    void deadline()
    {
        QFETCH(QVariant, contrato);
        QFETCH(QVariant, prazo);
        QFETCH(int, hours);
        const QDateTime reported(QDate(2009, 3, 3), QTime(14, 5));
        QCOMPARE(RequestRules::deadlineOnCustomerChange(reported, contrato, prazo),
                 reported.addSecs(hours * 3600));
    }

    // The result is optional. A response time of 8 gives now plus 8 hours, and a null response
    // time gives an empty result rather than the 48-hour fallback of the customer-change rule.
    void presetDeadline()
    {
        const QDateTime now(QDate(2009, 3, 3), QTime(14, 5));
        QCOMPARE(RequestRules::presetDeadline(now, QVariant(8)).value(), now.addSecs(8 * 3600));
        QVERIFY(!RequestRules::presetDeadline(now, kNull));
    }

    // The threshold is 0.95 inclusive, so 0.949 is just under it. Ratios above 1 still count, and
    // a null ratio never does.
    void limitReached()
    {
        QVERIFY(RequestRules::limitReached(QVariant(0.95)));
        QVERIFY(RequestRules::limitReached(QVariant(1.2)));
        QVERIFY(!RequestRules::limitReached(QVariant(0.949)));
        QVERIFY(!RequestRules::limitReached(kNull));
    }

    // consumo2 is previous hours over the limit: 2 of 10 gives 0.2 and 12 of 10 gives 1.2. A null
    // limit acts as 1 (3 of 1 gives 3.0), and null previous hours act as 0. The current rows round
    // half to even: 0.4 and 0.5 stay unmarked, 0.6 and 1.5 are marked. A null period marks
    // nothing, though consumo2 is still worked out.
    void consumptionMarks_data()
    {
        QTest::addColumn<QVariant>("dataRenova");
        QTest::addColumn<QVariant>("consumo");
        QTest::addColumn<QVariant>("previousHours");
        QTest::addColumn<QVariant>("limite");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<double>("consumo2");
        const QVariant start(QStringLiteral("2009-03-01 00:00:00"));
        QTest::newRow("40 percent") << start << QVariant(0.4) << QVariant(2) << QVariant(10) << false << false
                                    << 0.2;
        QTest::newRow("60 percent") << start << QVariant(0.6) << QVariant(2) << QVariant(10) << true << false
                                    << 0.2;
        QTest::newRow("exactly half rounds to 0")
            << start << QVariant(0.5) << QVariant(2) << QVariant(10) << false << false << 0.2;
        QTest::newRow("one and a half rounds to 2")
            << start << QVariant(1.5) << QVariant(2) << QVariant(10) << true << false << 0.2;
        QTest::newRow("previous 12 of 10: 120 percent")
            << start << QVariant(0.1) << QVariant(12) << QVariant(10) << false << true << 1.2;
        QTest::newRow("no period: no colour")
            << kNull << QVariant(0.9) << QVariant(12) << QVariant(10) << false << false << 1.2;
        QTest::newRow("no limit counts as 1 hour")
            << start << kNull << QVariant(3) << QVariant() << false << false << 3.0;
        QTest::newRow("no previous hours count as 0")
            << start << QVariant(0.1) << QVariant() << QVariant(10) << false << false << 0.0;
    }
    void consumptionMarks()
    {
        QFETCH(QVariant, dataRenova);
        QFETCH(QVariant, consumo);
        QFETCH(QVariant, previousHours);
        QFETCH(QVariant, limite);
        QFETCH(bool, current);
        QFETCH(bool, previous);
        QFETCH(double, consumo2);
        // The same limite fills both the third and the fourth field of the input, so those two are
        // equal in every row.
        Consumption::Input in{dataRenova, consumo, limite, limite, previousHours};
        const auto m = Consumption::marks(in);
        QCOMPARE(m.current, current);
        QCOMPARE(m.previous, previous);
        QCOMPARE(m.consumo2, consumo2);
    }

    // Arguments map in order to extra_id, extra_utilizador_id, extra_closed and the assist_id of
    // the WHERE clause. The two text arguments go in unquoted.
    void limitStatement()
    {
        QCOMPARE(Consumption::limitUpdateSql(2, QStringLiteral("4"), QStringLiteral("1"), 50),
                 QStringLiteral(
                     "UPDATE tbAssist SET extra_id = 2, extra_utilizador_id = 4, extra_closed = 1 WHERE "
                     "assist_id = 50"));
    }

    // Catalogue 1 works on tbAssist_Problems and catalogue 2 on tbAssist_Solves. In a search the
    // space between words becomes %, so 'impressora lenta' matches both words in that order, and
    // an empty search drops the WHERE clause. Inserted text is trimmed, so blanks store an empty
    // string. The delete keys on problem_id even for the solutions table.
    void optionStatements()
    {
        const OptionCatalog problems(1);
        const OptionCatalog solutions(2);
        QCOMPARE(
            problems.searchSql(QStringLiteral("impressora lenta")),
            QStringLiteral("SELECT * FROM tbAssist_Problems WHERE descrit like '%impressora%lenta%' ORDER BY "
                           "descrit"));
        QCOMPARE(solutions.searchSql(QString()),
                 QStringLiteral("SELECT * FROM tbAssist_Solves ORDER BY descrit"));
        QCOMPARE(problems.insertSql(QStringLiteral("   ")),
                 QStringLiteral("INSERT INTO tbAssist_Problems (descrit) VALUES ('')"));
        QCOMPARE(solutions.deleteSql(7), QStringLiteral("DELETE FROM tbAssist_Solves WHERE problem_id = 7"));
    }

    // A solution (type 2) gets a dd-MM-yyyy HH:mm stamp with seconds dropped, so 14:05:40 shows as
    // 14:05. A problem (type 1) is added bare. When notes already exist, the new text goes after a
    // CRLF.
    void optionAppend_data()
    {
        QTest::addColumn<int>("opType");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("result");
        QTest::newRow("solution into empty notes")
            << 2 << QString() << QStringLiteral("03-03-2009 14:05: Reiniciar");
        QTest::newRow("solution on a new line")
            << 2 << QStringLiteral("Visto") << QStringLiteral("Visto\r\n03-03-2009 14:05: Reiniciar");
        QTest::newRow("problem as it is") << 1 << QString() << QStringLiteral("Reiniciar");
        QTest::newRow("problem on a new line")
            << 1 << QStringLiteral("Lento") << QStringLiteral("Lento\r\nReiniciar");
    }
    void optionAppend()
    {
        QFETCH(int, opType);
        QFETCH(QString, current);
        QFETCH(QString, result);
        const QDateTime at(QDate(2009, 3, 3), QTime(14, 5, 40));
        QCOMPARE(OptionCatalog(opType).append(current, QStringLiteral("Reiniciar"), at), result);
    }
};

// Guiless main, since these rules build no widgets.
QTEST_GUILESS_MAIN(tst_RequestRules)
#include "tst_RequestRules.moc"
