/*
 * Checks the text builders of EmailReport against exact output. It covers the body for kind 0
 * (opening), 1 (status) and 2 (closing), the banner line that varies with the request type, and
 * the type suffix on the request-number line. It also covers the recipient list built from the
 * end-user and customer addresses, the subject line and the statement that sets the sent flag.
 * Expected bodies are made from shared header and footer line lists, joined with the same LF CR
 * separator the builder uses. No database or window is involved.
 */
#include "communications/EmailReport.h"

#include <QTest>

using namespace orvane;

// Lets lists of MailRecipient be used as data-driven test columns.
Q_DECLARE_METATYPE(orvane::MailRecipient)

namespace {
// 76 asterisks frame the banner and close the report section; 76 dashes bracket the reply
// instructions.
const QString S(76, u'*');
const QString D(76, u'-');

// Type index 1 is on-site, so by default the body has the plain 20-space banner and no type
// suffix.
ReportForm form()
{
    ReportForm f;
    f.assistId = 1234;
    f.tipoIndex = 1;
    f.tipoText = QStringLiteral("Assistência no Local");
    f.clienteText = QStringLiteral("Farmácia Central");
    f.utilizadorText = QStringLiteral("Dona Rosa");
    // The header prints only dd-MM-yyyy hh:mm, so 09:05:59 shows as 04-03-2024 09:05.
    f.dateReported = QDateTime(QDate(2024, 3, 4), QTime(9, 5, 59));
    f.descrit = QStringLiteral("Impressora não imprime\nna sala 2");
    f.descritClosed = QStringLiteral("Troca de toner");
    f.duracao = QStringLiteral("45");
    f.tecnico = QStringLiteral("rui");
    return f;
}

// The contract start and the usage text appear verbatim in the usage line, for example 12,50 %
// since 01-02-2024. The last value is the full technician name, which the notes and footer print
// instead of the login in f.tecnico.
ReportValues values()
{
    return {QStringLiteral("rosa@farmacia.pt"), QStringLiteral("geral@farmacia.pt"),
            QStringLiteral("01-02-2024"), QStringLiteral("12,50 %"), QStringLiteral("Rui Lopes")};
}

// The web address and the phone number reappear in the footer lines.
const CompanyContact kCompany{QStringLiteral("https://suporte.example"), QStringLiteral("210 000 000")};

// Lines shared by every kind up to the reported request. The request text keeps its own single LF,
// so splitting on LF CR leaves it as one element.
QStringList header(const QString &status)
{
    return {QStringLiteral(" "),
            S,
            QString(20, u' ') + QStringLiteral("RELATÓRIO DE INTERVENÇÃO TÉCNICA"),
            S,
            "",
            "",
            QStringLiteral("P.A. Nº: \t1234"),
            "",
            QStringLiteral("DATA:: \t04-03-2024 09:05"),
            "",
            QStringLiteral("EMPRESA: \tFarmácia Central"),
            "",
            QStringLiteral("UTILIZADOR: Dona Rosa"),
            "",
            QStringLiteral("STATUS: \t") + status,
            "",
            "",
            QStringLiteral("PEDIDO REPORTADO: "),
            QStringLiteral("Impressora não imprime\nna sala 2"),
            "",
            ""};
}

// Begins after the section rule; the signature line is the technician name followed by a comma and
// a space.
QStringList footer(const QString &technician)
{
    return {"",
            "",
            QStringLiteral("Exmo(a). Sr.(a),"),
            "",
            QStringLiteral("Acompanhe a resolução deste pedido de suporte em https://suporte.example."),
            "",
            QStringLiteral("Aproveito para agradecer o facto de ter contactado o suporte técnico da "),
            QStringLiteral("Nextrel."),
            "",
            QStringLiteral("Grato pela atenção dispensada, os meus melhores cumprimentos, "),
            "",
            technician + QStringLiteral(", "),
            QStringLiteral("Nextrel (Manutenção): 210 000 000"),
            "",
            "",
            "",
            D,
            "",
            QStringLiteral("Ao responder a este email mantenha o numero pedido (PA Nºxxxx) na "),
            QStringLiteral("secção Assunto da mensagem."),
            "",
            QStringLiteral("Obrigado, Nextrel (Manutenção)"),
            "",
            D};
}

// LF then CR, the reverse of CRLF, to match what the builder emits.
QString joined(const QStringList &lines)
{
    return lines.join(QStringLiteral("\n\r"));
}
} // namespace

class tst_EmailReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void body_data();
    void body();
    void banner_data();
    void banner();
    void typeSuffix_data();
    void typeSuffix();
    void recipients_data();
    void recipients();
    void subjectAndFlag();
};

// kind picks opening, status or closing; withUsage keeps or clears the usage value; terceiros and
// garantia set the two checkbox flags.
void tst_EmailReport::body_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withUsage");
    QTest::addColumn<bool>("terceiros");
    QTest::addColumn<bool>("garantia");
    QTest::addColumn<QString>("expected");

    const QString usage = QStringLiteral("UTILIZAÇÃO TOTAL DE CONTRATO: 12,50 %, desde 01-02-2024.");
    // The opening has no technician notes. The usage line, a blank and the asterisk rule precede
    // the footer, and the third-party and warranty flags set on this row print nothing.
    QTest::newRow("opening with usage") << 0 << true << true << true
                                        << joined(header(QStringLiteral("Inicio de processo.")) +
                                                  QStringList{usage, "", S} + footer("Rui Lopes"));
    // Without usage, the rule follows the header directly with no blank line.
    QTest::newRow("opening without usage")
        << 0 << false << false << false
        << joined(header(QStringLiteral("Inicio de processo.")) + QStringList{S} + footer("Rui Lopes"));

    // This notes block is shared by status and closing; the duration is printed as minutes after
    // the label.
    const QStringList notes{QStringLiteral("TÉCNICO: \tRui Lopes"),
                            "",
                            QStringLiteral("NOTAS TÉCNICAS: "),
                            QStringLiteral("Troca de toner"),
                            "",
                            "",
                            QStringLiteral("DURAÇÃO ACUMULADA: \t45 min.")};
    // A status report with third parties appends the pending phrase to STATUS; a blank line
    // separates the notes from the usage line.
    QTest::newRow("status pending on third parties, usage")
        << 1 << true << true << false
        << joined(header(QStringLiteral("Processo em curso. Pendente por terceiros.")) + notes +
                  QStringList{"", usage, "", S} + footer("Rui Lopes"));
    QTest::newRow("status without usage") << 1 << false << false << false
                                          << joined(header(QStringLiteral("Processo em curso.")) + notes +
                                                    QStringList{"", S} + footer("Rui Lopes"));
    // A closing report prints the warranty line when garantia is set; terceiros is set too, but
    // STATUS stays the plain finished text.
    QTest::newRow("closing under warranty; third parties only shows on status")
        << 2 << false << true << true
        << joined(header(QStringLiteral("Processo Finalizado.")) + notes +
                  QStringList{"", QStringLiteral("Garantia: \t Sim."), "", S} + footer("Rui Lopes"));
}

void tst_EmailReport::body()
{
    QFETCH(int, kind);
    QFETCH(bool, withUsage);
    QFETCH(bool, terceiros);
    QFETCH(bool, garantia);
    QFETCH(QString, expected);

    ReportForm f = form();
    f.terceiros = terceiros;
    f.garantia = garantia;
    ReportValues v = values();
    if (!withUsage)
        v.usage.clear();
    const QString text = EmailReport::body(kind, f, v, kCompany);
    // Comparing the split lists makes a failure point at the differing line instead of one long
    // string.
    QCOMPARE(text.split(QStringLiteral("\n\r")), expected.split(QStringLiteral("\n\r")));
    // No separator follows the final dashed line.
    QVERIFY(!text.endsWith(u'\r'));
}

void tst_EmailReport::banner_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");

    const QString normal = QString(20, u' ') + QStringLiteral("RELATÓRIO DE INTERVENÇÃO TÉCNICA");
    for (int kind = 0; kind < 3; ++kind)
        QTest::addRow("remote, kind %d", kind) << 0 << kind << normal;
    QTest::newRow("present machine, opening")
        << 2 << 0 << QString(21, u' ') + QStringLiteral("EQUIPAMENTO PRESENTE - RMA");
    QTest::newRow("present machine, status")
        << 2 << 1 << QString(24, u' ') + QStringLiteral("EQUIPAMENTO PRESENTE - RMA");
    QTest::newRow("present machine, closing")
        << 2 << 2 << QString(24, u' ') + QStringLiteral("EQUIPAMENTO PRESENTE - RMA");
    QTest::newRow("internet request") << 3 << 0 << normal;
}

void tst_EmailReport::banner()
{
    QFETCH(int, tipo);
    QFETCH(int, kind);
    QFETCH(QString, line);

    ReportForm f = form();
    f.tipoIndex = tipo;
    QCOMPARE(EmailReport::body(kind, f, values(), kCompany).split(QStringLiteral("\n\r")).at(2), line);
}

void tst_EmailReport::typeSuffix_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("line");
    QTest::newRow("remote") << 0 << QStringLiteral("P.A. Nº: \t1234 (Assistência Remota)");
    QTest::newRow("on site") << 1 << QStringLiteral("P.A. Nº: \t1234");
    QTest::newRow("present machine") << 2 << QStringLiteral("P.A. Nº: \t1234");
}

void tst_EmailReport::typeSuffix()
{
    QFETCH(int, tipo);
    QFETCH(QString, line);

    // tipoText is kept consistent with the index so that any suffix matches the type name; only
    // remote assistance shows one.
    static const QStringList types{"Assistência Remota", "Assistência no Local", "Máquina Presente"};
    ReportForm f = form();
    f.tipoIndex = tipo;
    f.tipoText = types.at(tipo);
    QCOMPARE(EmailReport::body(0, f, values(), kCompany).split(QStringLiteral("\n\r")).at(6), line);
}

// The end user is the primary recipient (To) and the customer is copied (Cc). Identical addresses
// collapse to a single To, but the comparison is case-sensitive. An empty end-user address
// promotes the customer to To, and two empty addresses give an empty list.
void tst_EmailReport::recipients_data()
{
    QTest::addColumn<QString>("endUser");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QList<MailRecipient>>("expected");

    using R = MailRecipient;
    QTest::newRow("both") << "rosa@f.pt"
                          << "geral@f.pt" << QList<R>{{"rosa@f.pt", R::To}, {"geral@f.pt", R::Cc}};
    QTest::newRow("equal: one recipient") << "geral@f.pt"
                                          << "geral@f.pt" << QList<R>{{"geral@f.pt", R::To}};
    QTest::newRow("equal but for case: both")
        << "Geral@f.pt"
        << "geral@f.pt" << QList<R>{{"Geral@f.pt", R::To}, {"geral@f.pt", R::Cc}};
    QTest::newRow("customer only: primary") << ""
                                            << "geral@f.pt" << QList<R>{{"geral@f.pt", R::To}};
    QTest::newRow("end user only") << "rosa@f.pt"
                                   << "" << QList<R>{{"rosa@f.pt", R::To}};
    QTest::newRow("neither") << ""
                             << "" << QList<R>{};
}

void tst_EmailReport::recipients()
{
    QFETCH(QString, endUser);
    QFETCH(QString, customer);
    QFETCH(QList<MailRecipient>, expected);
    QCOMPARE(EmailReport::recipients(endUser, customer), expected);
}

// Subject tags are INITIAL, STATUS and CLOSED for kinds 0, 1 and 2. Only opening and closing have
// a flag column, so a status report yields an empty statement.
void tst_EmailReport::subjectAndFlag()
{
    QCOMPARE(EmailReport::subject(1234, 1),
             QStringLiteral("PA: Nº 1234 (STATUS) - Status de relatório de assistência e manutenção."));
    QCOMPARE(EmailReport::subject(7, 0),
             QStringLiteral("PA: Nº 7 (INITIAL) - Inicio de relatório de assistência e manutenção."));
    QCOMPARE(EmailReport::subject(7, 2),
             QStringLiteral("PA: Nº 7 (CLOSED) - Encerramento de relatório de assistência e manutenção."));
    QCOMPARE(EmailReport::flagStatement(0, 7),
             QStringLiteral("UPDATE tbAssist SET email_intro = 1 WHERE assist_id = 7"));
    QCOMPARE(EmailReport::flagStatement(1, 7), QString());
    QCOMPARE(EmailReport::flagStatement(2, 7),
             QStringLiteral("UPDATE tbAssist SET email_close = 1 WHERE assist_id = 7"));
}

// Runs without a GUI application, because the builders only format text.
QTEST_GUILESS_MAIN(tst_EmailReport)
#include "tst_EmailReport.moc"
