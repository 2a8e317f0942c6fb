/*
 * Runs the full report path, Command9_Click on a request editor, against a fresh fixture database
 * for every test. The mail program is replaced by a recording client, or by the real xdg-email
 * client that runs fake scripts placed first on PATH. Each test starts with an editor on request
 * 1234, customer 1, end user 1 and login rui, plus scripted message boxes and an error-report
 * catcher. The tests check which stored address is chosen, when the sent flags are written, which
 * message each failure shows and how often logon runs. They also check that customer data stays
 * out of error text.
 */
#include "communications/EmailReports.h"
#include "communications/Install.h"
#include "communications/MailClient.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/ScriptedUi.h"
#include "tests/communications/CommsFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {
// Records what the report procedure asks of the mail program.
class RecordingMail : public MailClient {
public:
    // Counts logons; a nonzero logonError makes logon throw with that number, to act out a
    // cancelled or refused logon.
    void logon() override
    {
        ++logons;
        if (logonError)
            throw OrvaneError(logonError, QStringLiteral("logon refused"));
    }
    // Any address put in unknown fails whatever its form, to act out a recipient that cannot be
    // resolved.
    void resolve(const QString &address) override
    {
        // What the real client refuses, this one refuses too.
        if (unknown.contains(address) || !XdgEmailClient::acceptsAddress(address))
            throw OrvaneError(kMailUnknownRecipient, QStringLiteral("Unknown recipient"));
    }
    // onCompose runs before the message is recorded, so a test can read the database at the moment
    // of hand-over; composeResult false acts out a missing mail program.
    bool compose(const MailMessage &message) override
    {
        if (onCompose)
            onCompose();
        sent.append(message);
        return composeResult;
    }
    // Tests expect this text inside the warning shown when compose returns false.
    QString lastError() const override { return QStringLiteral("Sem programa de correio."); }

    int logons = 0;
    int logonError = 0;
    bool composeResult = true;
    QSet<QString> unknown;
    QList<MailMessage> sent;
    std::function<void()> onCompose;
};

// Line separator of report bodies.
const QString kSep = QStringLiteral("\n\r");
} // namespace

class tst_EmailReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void reportBuiltFromTheEditor();
    void storedAddresses_data();
    void storedAddresses();
    void flagWrittenOnceHandedOver_data();
    void flagWrittenOnceHandedOver();
    void stopsWithAMessage_data();
    void stopsWithAMessage();
    void presentMachineWithoutTechnician();
    void logonOncePerEditorWindow();
    void failuresBeforeTheFlag_data();
    void failuresBeforeTheFlag();
    void installedActions();

    void xdgEmailGetsOneEncodedUri();
    void xdgEmailRefusesUnsafeAddresses_data();
    void xdgEmailRefusesUnsafeAddresses();
    void xdgEmailMissingIsALogonFailure();
    void xdgEmailOutcome_data();
    void xdgEmailOutcome();
    void mailFailureKeepsTheReportOutOfTheMessage();

private:
    // Returns email_intro/email_close for a request, for example 1/ after an opening report and /
    // when neither is set, because unset fields print as nothing.
    QString flags(int assistId);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMainHost> m_main;
    std::unique_ptr<FakeEditor> m_editor;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ReportCatcher> m_reports;
    // m_mailOwner owns the recording client; m_mail is the raw pointer registered with
    // setMailClient and read by the checks.
    std::unique_ptr<RecordingMail> m_mailOwner;
    RecordingMail *m_mail = nullptr;
};

void tst_EmailReports::initTestCase()
{
    // Only the environment spans all tests; init rebuilds everything else for each test.
    m_env = std::make_unique<TestEnv>();
}

void tst_EmailReports::init()
{
    // A new database per test keeps the flag writes and SQL edits of one test from reaching the
    // next.
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kCommsFixtureSql));
    m_main = std::make_unique<FakeMainHost>(m_db->licString(), QStringLiteral("rui"));
    m_editor = std::make_unique<FakeEditor>(m_main.get());
    // Request 1234 exists in the fixture; tests set 0 to act as a record never saved.
    m_editor->assist = 1234;
    m_editor->selectCustomer(1, QStringLiteral("Farmácia Central, Lda."));
    m_editor->selectUser(1, QStringLiteral("Dona Rosa"));
    m_editor->FXTecnico->setEditText(QStringLiteral("rui"));
    m_editor->FXDescrit->setPlainText(QStringLiteral("Impressora"));
    m_ui = std::make_unique<ScriptedUi>();
    m_reports = std::make_unique<ReportCatcher>();
    m_mailOwner = std::make_unique<RecordingMail>();
    m_mail = m_mailOwner.get();
    // Global registration: cleanup must clear it before the recording client is destroyed.
    setMailClient(m_mail);
}

void tst_EmailReports::cleanup()
{
    // Unregistered first so nothing still points at the client when it is deleted; the rest goes
    // in the reverse order of creation.
    setMailClient(nullptr);
    m_mailOwner.reset();
    m_reports.reset();
    m_ui.reset();
    m_editor.reset();
    m_main.reset();
    m_db.reset();
}

QString tst_EmailReports::flags(int assistId)
{
    Recordset rs = m_main->cnLic().execute(
        QStringLiteral("SELECT email_intro, email_close FROM tbAssist WHERE assist_id = ") +
        QString::number(assistId));
    const QString text = rs.field(QStringLiteral("email_intro")).toString() + u'/' +
                         rs.field(QStringLiteral("email_close")).toString();
    rs.close();
    return text;
}

void tst_EmailReports::reportBuiltFromTheEditor()
{
    // Unsaved text on screen goes into the mail; the addresses and the technician come
    // from the database: messenger_email stands in for a missing tbEmails account.
    m_editor->FXDescrit->setPlainText(QStringLiteral("Ainda não gravado"));
    // Kind 0 sends the opening report.
    Command9_Click(*m_editor, 0);

    // Nothing may reach the error report.
    QCOMPARE(m_reports->reports, QList<QStringList>());
    QCOMPARE(m_mail->sent.size(), 1);
    const MailMessage &m = m_mail->sent.first();
    using R = MailRecipient;
    // End user 1 has no tbEmails row, so messenger_email becomes To; the customer's general
    // address is Cc.
    QCOMPARE(m.recipients, (QList<R>{{"rosa@messenger.pt", R::To}, {"geral@farmacia.pt", R::Cc}}));
    QCOMPARE(m.subject,
             QStringLiteral("PA: Nº 1234 (INITIAL) - Inicio de relatório de assistência e manutenção."));
    const QStringList lines = m.body.split(kSep);
    QVERIFY(lines.contains(QStringLiteral("Ainda não gravado")));
    // The company line prints the name passed to selectCustomer, here the full descrit, not the
    // short name used in the EmailReport tests.
    QVERIFY(lines.contains(QStringLiteral("EMPRESA: \tFarmácia Central, Lda.")));
    // The footer signs with the tbUsers name of login rui, not the login.
    QVERIFY(lines.contains(QStringLiteral("Rui Lopes, ")));
    // The contract started yesterday: a new period with nothing booked yet.
    const QString usage = QStringLiteral("UTILIZAÇÃO TOTAL DE CONTRATO: 0") + QLocale().decimalPoint() +
                          QStringLiteral("00 %, desde ") +
                          QDate::currentDate().addDays(-1).toString(QStringLiteral("dd-MM-yyyy")) + u'.';
    // The start date is the fixture's date('now','-1 day') in dd-MM-yyyy form. The percentage uses
    // the current locale's decimal point, e.g. 0,00 % in a comma locale.
    QVERIFY2(lines.contains(usage), qPrintable(m.body));

    // A tbEmails account wins over messenger_email.
    m_editor->selectUser(2, QStringLiteral("Sr. Alves"));
    // Kind 1, a status report.
    Command9_Click(*m_editor, 1);
    QCOMPARE(m_mail->sent.last().recipients.first(), (R{"alves@farmacia.pt", R::To}));
}

// Each row edits the stored addresses with SQL and then sends a status report for the given end
// user.
void tst_EmailReports::storedAddresses_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("user");
    QTest::addColumn<QList<MailRecipient>>("recipients");

    using R = MailRecipient;
    const R customer{"geral@farmacia.pt", R::Cc};
    // Blanks around a stored address are trimmed before use.
    QTest::newRow("blanks around the end user's account")
        << "UPDATE tbEmails SET email = '  alves@farmacia.pt ' WHERE utilizador_id = 2" << 2
        << QList<R>{{"alves@farmacia.pt", R::To}, customer};
    // After trimming, the customer's address equals the end user's, so only one To remains.
    QTest::newRow("blanks around the customer's copy of the same address")
        << "UPDATE tbClients_Main SET email = char(9) || 'alves@farmacia.pt ' WHERE cliente_main_id = 1" << 2
        << QList<R>{{"alves@farmacia.pt", R::To}};
    // A tbEmails row of blanks counts as no account.
    QTest::newRow("account of blanks: the messenger address stands in")
        << "INSERT INTO tbEmails (cliente_main_id, utilizador_id, email) VALUES (1, 1, '   ')" << 1
        << QList<R>{{"rosa@messenger.pt", R::To}, customer};
    // In SQL, '' stands for one apostrophe; the apostrophe, dot, braces and plus are all accepted
    // in the local part.
    QTest::newRow("apostrophe and other dot-atom characters")
        << "UPDATE tbEmails SET email = 'o''neil.{pa}+x@farmacia.pt' WHERE utilizador_id = 2" << 2
        << QList<R>{{"o'neil.{pa}+x@farmacia.pt", R::To}, customer};
}

void tst_EmailReports::storedAddresses()
{
    QFETCH(QString, sql);
    QFETCH(int, user);
    QFETCH(QList<MailRecipient>, recipients);

    m_db->execLic(sql);
    m_editor->selectUser(user, QStringLiteral("x"));
    Command9_Click(*m_editor, 1);
    QCOMPARE(m_reports->reports, QList<QStringList>());
    QCOMPARE(m_mail->sent.size(), 1);
    QCOMPARE(m_mail->sent.first().recipients, recipients);
}

// Flags after sending: opening sets email_intro and closing sets email_close. Status sets neither,
// and no flag is set when compose returns false.
void tst_EmailReports::flagWrittenOnceHandedOver_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("composed");
    QTest::addColumn<QString>("flags");
    QTest::newRow("opening") << 0 << true << "1/";
    QTest::newRow("status") << 1 << true << "/";
    QTest::newRow("closing") << 2 << true << "/1";
    QTest::newRow("opening, no mail program") << 0 << false << "/";
    QTest::newRow("closing, no mail program") << 2 << false << "/";
}

void tst_EmailReports::flagWrittenOnceHandedOver()
{
    QFETCH(int, kind);
    QFETCH(bool, composed);
    QFETCH(QString, flags);

    QString atHandOver;
    m_mail->composeResult = composed;
    // Reads the flags during compose, to show they are still unset at hand-over.
    m_mail->onCompose = [&] { atHandOver = this->flags(1234); };
    Command9_Click(*m_editor, kind);
    // So a flag is written only after the mail program has taken the message.
    QCOMPARE(atHandOver, QStringLiteral("/"));
    QCOMPARE(this->flags(1234), flags);
    QCOMPARE(m_reports->reports, QList<QStringList>());
    if (composed) {
        QCOMPARE(m_ui->messages(), QStringList());
        return;
    }
    // The report never reached a mail program: the technician is told why, and the
    // save path will offer it again.
    QCOMPARE(m_ui->calls.size(), 1);
    // An exclamation box carries the client's lastError text and a notice that the report was not
    // sent.
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Exclamation);
    QVERIFY(m_ui->calls.first().text.contains(QStringLiteral("Sem programa de correio.")));
    QVERIFY(m_ui->calls.first().text.contains(QStringLiteral("não foi enviado")));
}

// Both stops come before any mail work: assist 0 means the record was never saved, and an empty
// technician is refused for the editor's default on-site type.
void tst_EmailReports::stopsWithAMessage_data()
{
    QTest::addColumn<int>("assist");
    QTest::addColumn<QString>("tecnico");
    QTest::addColumn<QString>("message");
    QTest::newRow("never saved") << 0 << "rui"
                                 << QStringLiteral(
                                        "Grave primeiro este registo antes de enviar o relatório.");
    QTest::newRow("no technician")
        << 1234 << ""
        << QStringLiteral(
               "Para enviar relatórios de manutenção por email tem de indicar o tecnico responsável.");
}

void tst_EmailReports::stopsWithAMessage()
{
    QFETCH(int, assist);
    QFETCH(QString, tecnico);
    QFETCH(QString, message);

    m_editor->assist = assist;
    m_editor->FXTecnico->setEditText(tecnico);
    Command9_Click(*m_editor, 0);
    QCOMPARE(m_ui->messages(), QStringList{message});
    // The stop is an information box under the application title; no logon, compose or flag write
    // has happened.
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Information);
    QCOMPARE(m_ui->calls.first().title, QStringLiteral("OrvaneManager"));
    QCOMPARE(m_mail->logons, 0);
    QCOMPARE(m_mail->sent.size(), 0);
    QCOMPARE(flags(1234), QStringLiteral("/"));
}

// The present-machine type, unlike the default, sends without a technician.
void tst_EmailReports::presentMachineWithoutTechnician()
{
    m_editor->FXTipo->setCurrentIndex(2);
    m_editor->FXTecnico->setEditText(QString());
    // User id 0 clears the end user, leaving the customer address alone.
    m_editor->selectUser(0, {});
    Command9_Click(*m_editor, 2);

    QCOMPARE(m_ui->messages(), QStringList());
    QCOMPARE(m_mail->sent.size(), 1);
    // No end user: the customer is the only, primary recipient.
    QCOMPARE(m_mail->sent.first().recipients,
             (QList<MailRecipient>{{"geral@farmacia.pt", MailRecipient::To}}));
    const QStringList lines = m_mail->sent.first().body.split(kSep);
    QCOMPARE(lines.at(2), QString(24, u' ') + QStringLiteral("EQUIPAMENTO PRESENTE - RMA"));
    // The empty technician leaves the TÉCNICO value blank and reduces the signature line to a
    // comma and a space.
    QVERIFY(lines.contains(QStringLiteral("TÉCNICO: \t")));
    QVERIFY(lines.contains(QStringLiteral(", ")));
}

// Logon is done once per editor window: two sends from one editor log on once, and a second editor
// logs on again.
void tst_EmailReports::logonOncePerEditorWindow()
{
    Command9_Click(*m_editor, 1);
    Command9_Click(*m_editor, 1);
    QCOMPARE(m_mail->logons, 1);
    // This editor has no customer or user selected, so no address is found.
    FakeEditor other(m_main.get());
    other.assist = 1234;
    other.FXTecnico->setEditText(QStringLiteral("rui"));
    Command9_Click(other, 1);
    QCOMPARE(m_mail->logons, 2);
    QCOMPARE(m_mail->sent.size(), 3);
    // Neither address known: the compose window opens with no recipient.
    QCOMPARE(m_mail->sent.last().recipients, QList<MailRecipient>());
}

// Failures before compose leave the flags unset. A cancelled logon is silent and a refused logon
// shows its text. An unresolved recipient goes to the error report instead of a message box.
void tst_EmailReports::failuresBeforeTheFlag_data()
{
    QTest::addColumn<int>("logonError");
    QTest::addColumn<QString>("unknown");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("message"); // part of the message shown; empty: none
    QTest::newRow("logon cancelled: silent") << kMailUserAbort << "" << false << "";
    QTest::newRow("no mail program: told, not reported")
        << kMailLoginFailure << "" << false << "logon refused";
    QTest::newRow("recipient not resolved") << 0 << "geral@farmacia.pt" << true << "";
}

void tst_EmailReports::failuresBeforeTheFlag()
{
    QFETCH(int, logonError);
    QFETCH(QString, unknown);
    QFETCH(bool, reported);
    QFETCH(QString, message);

    m_mail->logonError = logonError;
    if (!unknown.isEmpty())
        m_mail->unknown.insert(unknown);
    Command9_Click(*m_editor, 2);

    QCOMPARE(m_mail->sent.size(), 0);
    QCOMPARE(flags(1234), QStringLiteral("/"));
    QCOMPARE(m_ui->messages().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(m_ui->messages().first().contains(message), qPrintable(m_ui->messages().first()));
    QCOMPARE(m_reports->reports.size(), reported ? 1 : 0);
    if (reported) {
        // The error report names the form and the handler at positions 2 and 3.
        QCOMPARE(m_reports->reports.first().at(2), QStringLiteral("frmPedido"));
        QCOMPARE(m_reports->reports.first().at(3), QStringLiteral("Command9_Click"));
    }
}

void tst_EmailReports::installedActions()
{
    // Registers the editor actions by key; Email2 runs the closing report on the given editor.
    installCommunications();
    for (const char *key : {"Email0", "Email1", "Email2", "Carta", "Cartas", "Envol"})
        QVERIFY2(editorAction(QLatin1String(key)), key);
    (*editorAction(QStringLiteral("Email2")))(*m_editor);
    QCOMPARE(m_mail->sent.size(), 1);
    QVERIFY(m_mail->sent.first().subject.contains(QStringLiteral("(CLOSED)")));
    QCOMPARE(flags(1234), QStringLiteral("/1"));
}

void tst_EmailReports::xdgEmailGetsOneEncodedUri()
{
    // The real xdg-email hands its final mailto: URI to a hook on PATH, if there is one,
    // instead of a mail program: the hook records what the mail program would get.
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (xdgEmail.isEmpty())
        QSKIP("xdg-email is not installed");
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("uri"));
    QFile hook(bin.filePath(QStringLiteral("xdg-email-hook.sh")));
    QVERIFY(hook.open(QIODevice::WriteOnly));
    // The hook writes to a temporary file and then renames it, so the test never reads a
    // half-written URI.
    hook.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"" + QFile::encodeName(record) +
               "\"\n");
    hook.close();
    hook.setPermissions(hook.permissions() | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The temporary directory goes first on PATH so the hook is found; the guard restores PATH at
    // scope exit.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });

    XdgEmailClient client;
    client.logon();
    MailMessage m;
    m.recipients = {{"o'neil@f.pt", MailRecipient::To}, {"geral@f.pt", MailRecipient::Cc}};
    m.subject = QStringLiteral("PA: Nº 1 (STATUS) - \"aspas\" $HOME `x` & ?");
    // The report's own LF CR, breaks typed in the text, and backslashes the shell's echo
    // would read as escapes.
    m.body = QStringLiteral("linha 1\n\rlinha 2 típica\ntexto C:\\novo\\cx\\tmp\n\r; rm -rf /");
    QVERIFY(client.compose(m));

    // compose may return before the hook has run, so the test waits up to 20 s for the file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QFile out(record);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString uri = QString::fromLatin1(out.readAll());
    // Each line break reaches the mail program as one CR LF.
    QVERIFY2(uri.contains(QStringLiteral("%0D%0A")) && !uri.contains(QStringLiteral("%0D%0D")),
             qPrintable(uri));
    // Strict parsing rejects unencoded characters, so this also checks the encoding.
    const QUrl url(uri, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(uri));
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    // The To address is the mailto path; cc, subject and body are the only three query items.
    QCOMPARE(url.path(QUrl::FullyDecoded), QStringLiteral("o'neil@f.pt"));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 3);
    QCOMPARE(query.queryItemValue(QStringLiteral("cc"), QUrl::FullyDecoded), QStringLiteral("geral@f.pt"));
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), m.subject);
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("linha 1\r\nlinha 2 típica\r\ntexto C:\\novo\\cx\\tmp\r\n; rm -rf /"));
}

// Dot-atom local parts are accepted, including the apostrophe, and so are non-ASCII domains.
// Option text, extra URI parameters, several addresses, quotes, blanks, shell syntax, missing
// domains, empty or leading dot parts and line breaks are refused.
void tst_EmailReports::xdgEmailRefusesUnsafeAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "rosa.silva+pa@farmacia.pt" << true;
    QTest::newRow("accented domain") << "geral@farmácia.pt" << true;
    QTest::newRow("apostrophe") << "o'neil@f.pt" << true;
    QTest::newRow("every other dot-atom character") << "a!#$%*+/=^_`{|}~-b@f.pt" << true;
    // The address only ever travels inside the encoded URI, never as an argument.
    QTest::newRow("leading dash") << "-x@f.pt" << true;
    QTest::newRow("option") << "--attach=/etc/passwd" << false;
    QTest::newRow("uri parameter") << "a@f.pt?attach=/etc/passwd" << false;
    QTest::newRow("question mark in the local part") << "a?b@f.pt" << false;
    QTest::newRow("ampersand") << "a&b@f.pt" << false;
    QTest::newRow("two addresses") << "a@f.pt,b@f.pt" << false;
    QTest::newRow("double quotes") << "\"a b\"@f.pt" << false;
    QTest::newRow("space") << "a b@f.pt" << false;
    QTest::newRow("trailing space") << "a@f.pt " << false;
    QTest::newRow("shell") << "$(id)@f.pt" << false;
    QTest::newRow("no domain") << "rosa" << false;
    QTest::newRow("empty dot-atom part") << "a..b@f.pt" << false;
    QTest::newRow("leading dot") << ".a@f.pt" << false;
    QTest::newRow("line break") << "a@f.pt\nb@f.pt" << false;
    QTest::newRow("trailing line break") << "a@f.pt\n" << false;
    QTest::newRow("carriage return") << "a\r@f.pt" << false;
}

void tst_EmailReports::xdgEmailRefusesUnsafeAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);

    XdgEmailClient client;
    try {
        client.resolve(address);
        QVERIFY(accepted);
    } catch (const OrvaneError &e) {
        QVERIFY(!accepted);
        QCOMPARE(e.number(), kMailUnknownRecipient);
        // The failure goes to the error report: the customer's address stays out of it.
        QVERIFY2(!e.description().contains(address), qPrintable(e.description()));
    }
}

void tst_EmailReports::xdgEmailMissingIsALogonFailure()
{
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only an empty directory, so xdg-email cannot be found and logon must throw
    // kMailLoginFailure.
    qputenv("PATH", QFile::encodeName(empty.path()));
    auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });

    XdgEmailClient client;
    try {
        client.logon();
        QFAIL("logon without a mail program");
    } catch (const OrvaneError &e) {
        QCOMPARE(e.number(), kMailLoginFailure);
    }
}

// Exit 3 with the no-method text gives a no-mail-program reason in Portuguese. Another nonzero
// exit names its code, and exit 0 counts as composed.
void tst_EmailReports::xdgEmailOutcome_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("composed");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no mail program")
        << QByteArray("echo 'xdg-email: no method available for opening mailto' >&2; exit 3") << false
        << "não há nenhum programa de correio electrónico configurado";
    QTest::newRow("fails without a word")
        << QByteArray("exit 4") << false << "xdg-email terminou com o código 4";
    QTest::newRow("mail program started and gone") << QByteArray("exit 0") << true << "";
    // xdg-email waits on the mail program it started.
    QTest::newRow("mail program still open") << QByteArray("exec sleep 5") << true << "";
}

void tst_EmailReports::xdgEmailOutcome()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, composed);
    QFETCH(QString, reason);

    QTemporaryDir bin;
    QFile fake(bin.filePath(QStringLiteral("xdg-email")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\n" + script + "\n");
    fake.close();
    fake.setPermissions(fake.permissions() | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    const int oldSettle = XdgEmailClient::s_settleMs;
    // The client's settle period is shortened to 500 ms for these runs and restored at scope exit;
    // the sleep 5 row expects composed.
    XdgEmailClient::s_settleMs = 500;
    auto restoreSettle = qScopeGuard([&] { XdgEmailClient::s_settleMs = oldSettle; });

    XdgEmailClient client;
    // The real client is swapped in for one send, and the recording one is back before the checks,
    // so cleanup unregisters as usual.
    setMailClient(&client);
    Command9_Click(*m_editor, 0);
    setMailClient(m_mail);

    QCOMPARE(flags(1234), composed ? QStringLiteral("1/") : QStringLiteral("/"));
    QCOMPARE(m_reports->reports, QList<QStringList>());
    if (composed) {
        QCOMPARE(m_ui->messages(), QStringList());
    } else {
        QCOMPARE(m_ui->messages().size(), 1);
        QVERIFY2(m_ui->messages().first().contains(reason), qPrintable(m_ui->messages().first()));
    }
}

void tst_EmailReports::mailFailureKeepsTheReportOutOfTheMessage()
{
    // As xdg-email talks when it finds no mail program: its whole command line, the encoded
    // report and the addresses included, again and again.
    QTemporaryDir bin;
    QFile fake(bin.filePath(QStringLiteral("xdg-email")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    // Writes thirty copies of the command line and the addresses to stderr, then the no-method
    // line, and exits with 3.
    fake.write("#!/bin/sh\n"
               "i=0; while [ $i -lt 30 ]; do echo \"+ exec_mailto $*\" >&2; "
               "echo \"to rosa@messenger.pt cc geral@farmacia.pt\" >&2; i=$((i+1)); done\n"
               "echo 'xdg-email: no method available for opening mailto' >&2\n"
               "exit 3\n");
    fake.close();
    fake.setPermissions(fake.permissions() | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });

    XdgEmailClient client;
    setMailClient(&client);
    Command9_Click(*m_editor, 0);
    setMailClient(m_mail);

    QCOMPARE(m_ui->messages().size(), 1);
    const QString text = m_ui->messages().first();
    // The shown message carries no address, name, mailto, report text or percent-encoding.
    for (const char *customerData : {"@", "rosa", "farmacia", "mailto", "Impressora", "%"})
        QVERIFY2(!text.contains(QLatin1String(customerData), Qt::CaseInsensitive), qPrintable(text));
    // At most five lines, so the repeated output is not copied into the message.
    QVERIFY2(text.count(u'\n') <= 4, qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("programa de correio electrónico")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("não há nenhum programa de correio electrónico configurado")),
             qPrintable(text));
    QCOMPARE(flags(1234), QStringLiteral("/"));

    // What xdg-email said is kept for whoever mends it, without the report or an address.
    const QString details = m_ui->calls.first().details;
    // The details keep the no-method line but still drop every piece of customer data and the
    // subject prefix.
    QVERIFY2(details.contains(QStringLiteral("no method available")), qPrintable(details));
    for (const char *customerData : {"@", "rosa", "farmacia", "mailto:", "Impressora", "%", "PA: N"})
        QVERIFY2(!details.contains(QLatin1String(customerData), Qt::CaseInsensitive), qPrintable(details));
}

QTEST_MAIN(tst_EmailReports)
#include "tst_EmailReports.moc"
