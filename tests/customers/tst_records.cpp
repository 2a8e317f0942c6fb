/*
 * Tests the computer window frmMaquinas and the account window frmEmails on their own, and uses
 * frmUtilizador only for the case of a record deleted while open. computer() and account() set
 * customer 1 and a key before Load, with key 0 meaning a new record. Tests fill fields, save
 * through Command2_Click or the Command2 button, and check the rows in tbClients and tbEmails
 * through scalar reads on the window's connection. Failures are forced with SQLite triggers, or
 * with a delete run by the orvane-admin process, while ScriptedUi and ReportCatcher record what
 * each window showed or reported.
 */
#include "customers/frmEmails.h"
#include "customers/frmMaquinas.h"
#include "customers/frmUtilizador.h"
#include "foundation/services/ScriptedUi.h"
#include "tests/customers/CustomersFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace orvane;
using namespace orvane::test;

// The computer and e-mail account windows on their own (no end-user window behind them).
class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadsComputer();
    void savesComputerWithTrimmedIp();
    void refusesComputer_data();
    void refusesComputer();
    void loadsAccount();
    void savesAccount_data();
    void savesAccount();
    void refusesAccount_data();
    void refusesAccount();
    void proposesAccountFromAddress_data();
    void proposesAccountFromAddress();
    void failedSaveLeavesNothing_data();
    void failedSaveLeavesNothing();
    void closesWithoutSaving_data();
    void closesWithoutSaving();
    void deletedMeanwhile_data();
    void deletedMeanwhile();

private:
    std::unique_ptr<frmMaquinas> computer(int postoId);
    std::unique_ptr<frmEmails> account(int emailId);
    // Reads on the host's connection, which is the one the windows use.
    QVariant value(const QString &sql) { return scalar(m_host->cnLic(), sql); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMainHost> m_host;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ReportCatcher> m_reports;
};

void TestRecords::init()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kCustomersFixtureSql));
    m_host = std::make_unique<FakeMainHost>(m_db->licString());
    m_ui = std::make_unique<ScriptedUi>();
    m_reports = std::make_unique<ReportCatcher>();
}

void TestRecords::cleanup()
{
    m_reports.reset();
    m_ui.reset();
    m_host.reset();
    m_db.reset();
    m_env.reset();
}

std::unique_ptr<frmMaquinas> TestRecords::computer(int postoId)
{
    // A postoId of 0 opens an empty window for a new computer. The caller owns the returned
    // window.
    auto w = std::make_unique<frmMaquinas>(m_host->cnLic());
    w->Cliente_Main_ID = 1;
    w->Posto_ID = postoId;
    w->Load();
    w->show();
    return w;
}

std::unique_ptr<frmEmails> TestRecords::account(int emailId)
{
    auto w = std::make_unique<frmEmails>(m_host->cnLic());
    w->Cliente_Main_ID = 1;
    w->Email_ID = emailId;
    w->Load();
    w->show();
    return w;
}

void TestRecords::loadsComputer()
{
    auto w = computer(10);
    QCOMPARE(w->windowTitle(), QStringLiteral("Computador"));
    QCOMPARE(w->FXHost->text(), QStringLiteral("PC-ROSA"));
    QCOMPARE(w->FXDescrit->text(), QStringLiteral("Balcão"));
    QCOMPARE(w->FXIP->text(), QStringLiteral("10.0.0.5"));
    QCOMPARE(w->FXMAC_Address->text(), QStringLiteral("00:11:22:33:44:55"));
}

void TestRecords::savesComputerWithTrimmedIp()
{
    auto w = computer(0);
    w->FXHost->setText(QStringLiteral("PC-O'NEIL"));
    // The IP is padded with spaces and a tab and must be stored trimmed. The apostrophe in the
    // host must survive as typed.
    w->FXIP->setText(QStringLiteral("  10.0.0.7 \t"));
    w->Command2_Click();
    QVERIFY(m_reports->reports.isEmpty());
    QVERIFY(!w->isVisible());
    const QString row = QStringLiteral(" FROM tbClients WHERE posto_id = %1").arg(w->Posto_ID);
    QCOMPARE(value(QStringLiteral("SELECT ip") + row).toString(), QStringLiteral("10.0.0.7"));
    QCOMPARE(value(QStringLiteral("SELECT host") + row).toString(), QStringLiteral("PC-O'NEIL"));
    QCOMPARE(value(QStringLiteral("SELECT cliente_main_id") + row).toInt(), 1);
    // Fields left empty are stored as NULL, not as empty strings.
    QVERIFY(value(QStringLiteral("SELECT descrit") + row).isNull());
    QVERIFY(value(QStringLiteral("SELECT mac_address") + row).isNull());

    // Editing an existing computer updates it in place.
    auto again = computer(w->Posto_ID);
    again->FXMAC_Address->setText(QStringLiteral("AA-BB"));
    again->Command2_Click();
    // The fixture's 4 computers plus the one inserted above. The second save updated that row
    // instead of adding a sixth.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbClients")).toInt(), 5);
    QCOMPARE(value(QStringLiteral("SELECT mac_address") + row).toString(), QStringLiteral("AA-BB"));
}

void TestRecords::refusesComputer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    // Blank-only text counts as missing, and focus moves to the field that was refused.
    QTest::newRow("host of blanks") << "  "
                                    << "10.0.0.1"
                                    << "Tem de indicar o nome (hostname)."
                                    << "FXHost";
    QTest::newRow("ip of blanks") << "PC"
                                  << "   "
                                  << "Tem de indicar o IP."
                                  << "FXIP";
}

void TestRecords::refusesComputer()
{
    QFETCH(QString, host);
    QFETCH(QString, ip);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    auto w = computer(0);
    // The window must be active for QApplication::focusWidget to report the refused field.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->FXHost->setText(host);
    w->FXIP->setText(ip);
    w->Command2_Click();
    QCOMPARE(m_ui->messages(), QStringList{message});
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Information);
    QVERIFY(w->isVisible());
    QCOMPARE(w->Posto_ID, 0);
    // The fixture's 4 computers are unchanged.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbClients")).toInt(), 4);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

void TestRecords::loadsAccount()
{
    auto w = account(20);
    QCOMPARE(w->windowTitle(), QStringLiteral("Email"));
    const QStringList shown{w->FXNome->text(),     w->FXEmail->text(), w->FXAccount->text(),
                            w->FXPassword->text(), w->FXPOP->text(),   w->FXSMTP->text()};
    QCOMPARE(shown, (QStringList{"Rosa", "rosa@farmacia.pt", "rosa", "mailpw", "pop.farmacia.pt",
                                 "smtp.farmacia.pt"}));
}

void TestRecords::savesAccount_data()
{
    QTest::addColumn<QString>("pop");
    QTest::addColumn<QString>("password");
    // An empty POP3 server must become NULL. The hostile texts must be stored verbatim.
    QTest::newRow("empty POP3 server") << ""
                                       << "s3nha";
    QTest::newRow("hostile texts") << "pop'); DROP TABLE tbEmails; --"
                                   << "p\\'\"%_";
}

void TestRecords::savesAccount()
{
    QFETCH(QString, pop);
    QFETCH(QString, password);
    auto w = account(0);
    w->FXNome->setText(QStringLiteral("Loja"));
    w->FXEmail->setText(QStringLiteral("loja@farmacia.pt"));
    w->FXPassword->setText(password);
    w->FXPOP->setText(pop);
    w->Command2_Click();
    QVERIFY(m_reports->reports.isEmpty());
    QVERIFY(!w->isVisible());

    const QString row = QStringLiteral(" FROM tbEmails WHERE email_id = %1").arg(w->Email_ID);
    const QVariant storedPop = value(QStringLiteral("SELECT pop") + row);
    if (pop.isEmpty())
        QVERIFY(storedPop.isNull());
    else
        QCOMPARE(storedPop.toString(), pop);
    QCOMPARE(value(QStringLiteral("SELECT password") + row).toString(), password);
    // setText on FXEmail does not go through the focus change that proposes the account, so
    // FXAccount stays empty and is stored as NULL. An account saved on its own is linked to no
    // user.
    QVERIFY(value(QStringLiteral("SELECT account") + row).isNull());
    QVERIFY(value(QStringLiteral("SELECT utilizador_id") + row).isNull());
    QCOMPARE(value(QStringLiteral("SELECT cliente_main_id") + row).toInt(), 1);
    // The fixture's 3 accounts plus the new one.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbEmails")).toInt(), 4);
}

void TestRecords::refusesAccount_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::newRow("name of blanks") << " "
                                    << "a@b.pt"
                                    << "Tem de indicar o nome."
                                    << "FXNome";
    QTest::newRow("address empty") << "Loja"
                                   << ""
                                   << "Tem de indicar o email."
                                   << "FXEmail";
}

void TestRecords::refusesAccount()
{
    QFETCH(QString, nome);
    QFETCH(QString, email);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    auto w = account(0);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->FXNome->setText(nome);
    w->FXEmail->setText(email);
    w->Command2_Click();
    QCOMPARE(m_ui->messages(), QStringList{message});
    QVERIFY(w->isVisible());
    QCOMPARE(w->Email_ID, 0);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbEmails")).toInt(), 3);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

void TestRecords::proposesAccountFromAddress_data()
{
    QTest::addColumn<QString>("typedAccount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty account takes the address") << ""
                                                     << "novo@farmacia.pt";
    QTest::newRow("typed account is kept") << "novo"
                                           << "novo";
}

// Leaving FXEmail with Tab copies the address into an empty account field, but keeps one already
// typed.
void TestRecords::proposesAccountFromAddress()
{
    QFETCH(QString, typedAccount);
    QFETCH(QString, expected);
    auto w = account(0);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->FXAccount->setText(typedAccount);
    w->FXEmail->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w->FXEmail, QStringLiteral("novo@farmacia.pt"));
    QTest::keyClick(w->FXEmail, Qt::Key_Tab);
    // Tab moves from the address straight to the account field.
    QCOMPARE(QApplication::focusWidget(), w->FXAccount);
    QCOMPARE(w->FXAccount->text(), expected);
}

void TestRecords::failedSaveLeavesNothing_data()
{
    QTest::addColumn<bool>("computers");
    QTest::addColumn<QString>("fault"); // SQL that makes one statement of the save fail
    QTest::addColumn<QString>("name");

    // RAISE(IGNORE) makes the insert succeed while writing no row, so the window gets no key. The
    // FALHA rows add no SQL and rely on that name failing the update.
    const QString noKey =
        QStringLiteral("CREATE TRIGGER sem_chave BEFORE INSERT ON %1 BEGIN SELECT RAISE(IGNORE); END;");
    QTest::newRow("computer, update fails") << true << QString() << "FALHA";
    QTest::newRow("computer, insert gives no key") << true << noKey.arg("tbClients") << "PC-NOVO";
    QTest::newRow("account, update fails") << false << QString() << "FALHA";
    QTest::newRow("account, insert gives no key") << false << noKey.arg("tbEmails") << "Nova";
}

void TestRecords::failedSaveLeavesNothing()
{
    QFETCH(bool, computers);
    QFETCH(QString, fault);
    QFETCH(QString, name);

    if (!fault.isEmpty())
        m_db->execLic(fault);
    const QString table = computers ? QStringLiteral("tbClients") : QStringLiteral("tbEmails");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    const int rows = value(count).toInt();
    // The window is held through its base class. key captures the raw pointer, which stays valid
    // after the move into w, and reads whichever key this kind uses.
    std::unique_ptr<RecordWindow> w;
    QLineEdit *nameField = nullptr;
    std::function<int()> key;
    if (computers) {
        auto c = computer(0);
        c->FXIP->setText(QStringLiteral("10.0.0.8"));
        nameField = c->FXHost;
        key = [p = c.get()] { return p->Posto_ID; };
        w = std::move(c);
    } else {
        auto e = account(0);
        e->FXEmail->setText(QStringLiteral("x@y.pt"));
        nameField = e->FXNome;
        key = [p = e.get()] { return p->Email_ID; };
        w = std::move(e);
    }
    nameField->setText(name);
    // Clicking the button, rather than calling the handler, also covers its connection to
    // Command2_Click.
    w->Command2->click();

    QCOMPARE(m_reports->reports.size(), 1);
    QCOMPARE(m_reports->reports.first().at(2),
             computers ? QStringLiteral("frmMaquinas") : QStringLiteral("frmEmails"));
    QCOMPARE(m_reports->reports.first().at(3), QStringLiteral("Command2_Click"));
    QCOMPARE(m_ui->busyDepth, 0);
    QVERIFY(w->isVisible());
    // The key stays 0, so the retry inserts a row instead of updating one that does not exist.
    QCOMPARE(key(), 0);
    QCOMPARE(value(count).toInt(), rows);

    // With the fault gone the same window saves one row.
    m_db->execLic(QStringLiteral("DROP TRIGGER IF EXISTS sem_chave;"));
    nameField->setText(QStringLiteral("Outro"));
    w->Command2->click();
    QCOMPARE(m_reports->reports.size(), 1);
    QVERIFY(!w->isVisible());
    // The new key is above the fixture's highest: 13 for computers, 22 for accounts.
    QVERIFY(key() > (computers ? 13 : 22));
    QCOMPARE(value(count).toInt(), rows + 1);
}

void TestRecords::closesWithoutSaving_data()
{
    QTest::addColumn<bool>("escape");
    // Cancelar is the Command1 button.
    QTest::newRow("Cancelar") << false;
    QTest::newRow("Escape") << true;
}

void TestRecords::closesWithoutSaving()
{
    QFETCH(bool, escape);
    auto w = computer(10);
    // With WA_DeleteOnClose the window deletes itself, so it is handed from the unique_ptr to a
    // QPointer to avoid a second delete.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmMaquinas> alive = w.release();
    alive->FXHost->setText(QStringLiteral("OUTRO"));
    if (escape)
        QTest::keyClick(alive->FXHost, Qt::Key_Escape);
    else
        QTest::mouseClick(alive->Command1, Qt::LeftButton);
    // Waits for the deferred deletion that follows the close.
    QTRY_VERIFY(!alive);
    QCOMPARE(value(QStringLiteral("SELECT host FROM tbClients WHERE posto_id = 10")).toString(),
             QStringLiteral("PC-ROSA"));
}

void TestRecords::deletedMeanwhile_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("saveAsNew");
    // Each question names its kind of record. The scripted answer decides whether the typed data
    // becomes a new row.
    const QString user = QStringLiteral(
        "O utilizador foi apagado depois de o abrir, noutro posto ou noutra janela.\n\nDeseja gravar o que "
        "escreveu como um novo utilizador?");
    const QString computer = QStringLiteral(
        "O computador foi apagado depois de o abrir, noutro posto ou noutra janela.\n\nDeseja gravar o que "
        "escreveu como um novo computador?");
    const QString account = QStringLiteral(
        "A conta de email foi apagada depois de a abrir, noutro posto ou noutra janela.\n\nDeseja gravar o "
        "que escreveu como uma nova conta de email?");
    QTest::newRow("end user, kept open") << "tbUtilizadores" << user << false;
    QTest::newRow("end user, saved as new") << "tbUtilizadores" << user << true;
    QTest::newRow("computer, kept open") << "tbClients" << computer << false;
    QTest::newRow("computer, saved as new") << "tbClients" << computer << true;
    QTest::newRow("account, kept open") << "tbEmails" << account << false;
    QTest::newRow("account, saved as new") << "tbEmails" << account << true;
}

// Another workstation deletes the record while its window is open: the save must not
// report success over a row that is not there.
void TestRecords::deletedMeanwhile()
{
    QFETCH(QString, table);
    QFETCH(QString, question);
    QFETCH(bool, saveAsNew);

    std::unique_ptr<RecordWindow> w;
    std::function<int()> key;
    QString keyColumn;
    int oldKey = 0;
    // Each branch changes one field to "Novo", which is read back from the new row when the answer
    // is yes.
    if (table == QLatin1String("tbUtilizadores")) {
        auto u = std::make_unique<frmUtilizador>(m_host->cnLic());
        u->Cliente_Main_ID = 1;
        u->Utilizador_ID = oldKey = 2;
        u->Load();
        u->show();
        u->FXPassword->setText(QStringLiteral("Novo"));
        keyColumn = QStringLiteral("utilizador_id");
        key = [p = u.get()] { return p->Utilizador_ID; };
        w = std::move(u);
    } else if (table == QLatin1String("tbClients")) {
        auto c = computer(oldKey = 10);
        c->FXDescrit->setText(QStringLiteral("Novo"));
        keyColumn = QStringLiteral("posto_id");
        key = [p = c.get()] { return p->Posto_ID; };
        w = std::move(c);
    } else {
        auto e = account(oldKey = 20);
        e->FXPassword->setText(QStringLiteral("Novo"));
        keyColumn = QStringLiteral("email_id");
        key = [p = e.get()] { return p->Email_ID; };
        w = std::move(e);
    }
    // The delete runs in a separate process against LicServer, as another workstation would,
    // rather than on the test's own connection. The process gets up to 60 seconds to finish.
    QProcess admin;
    admin.start(TestEnv::binaryPath(QStringLiteral("bin/orvane-admin")),
                {QStringLiteral("query"), QStringLiteral("LicServer"),
                 QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(table, keyColumn).arg(oldKey)});
    QVERIFY(admin.waitForFinished(60000));
    QCOMPARE(admin.exitCode(), 0);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    // Rows counted after the delete, to measure what the save adds.
    const int rows = value(count).toInt();

    // ScriptedUi answers the next question with saveAsNew.
    m_ui->questionAnswers.enqueue(saveAsNew);
    w->Command2->click();
    QVERIFY(m_reports->reports.isEmpty());
    // A missing row brings exactly one question, titled with the window's title, and no error
    // report.
    QCOMPARE(m_ui->calls.size(), 1);
    QCOMPARE(m_ui->calls.first().kind, QStringLiteral("question"));
    QCOMPARE(m_ui->calls.first().text, question);
    QCOMPARE(m_ui->calls.first().title, w->windowTitle());
    QCOMPARE(m_ui->busyDepth, 0);
    // Declining keeps the window open with its old key and writes nothing.
    if (!saveAsNew) {
        QVERIFY(w->isVisible());
        QCOMPARE(key(), oldKey);
        QCOMPARE(value(count).toInt(), rows);
        return;
    }
    QVERIFY(!w->isVisible());
    // Accepting inserts a row under a fresh key that holds the edited field.
    QVERIFY(key() != oldKey);
    QCOMPARE(value(count).toInt(), rows + 1);
    // The computer branch edited descrit; the user and account branches edited password.
    const QString column =
        table == QLatin1String("tbClients") ? QStringLiteral("descrit") : QStringLiteral("password");
    QCOMPARE(value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(column, table, keyColumn).arg(key()))
                 .toString(),
             QStringLiteral("Novo"));
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
