/*
 * Tests the end-user window frmUtilizador against a fresh customers fixture database for each
 * test. init builds a TestEnv, TestDatabase, FakeMainHost, ScriptedUi and ReportCatcher, and
 * cleanup drops them in reverse order. Most tests go through open(), which sets the customer and
 * user keys before Load. They then edit widgets and call the save handler Command2_Click or the
 * toolbar handlers directly. Results are checked three ways: widget state, rows read back through
 * scalar queries on the window's own connection, and the messages and error reports caught by
 * ScriptedUi and ReportCatcher. The editor-action tests instead reach the window through
 * installCustomers and a FakeEditorHost.
 */
#include "customers/Install.h"
#include "customers/frmEmails.h"
#include "customers/frmMaquinas.h"
#include "customers/frmUtilizador.h"
#include "foundation/services/ScriptedUi.h"
#include "tests/customers/CustomersFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

// init rebuilds the database for every slot, so no test sees rows written by another. Each
// data-driven slot is paired with a _data slot that QTest runs first to fill its rows.
class TestFrmUtilizador : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadsExistingUser();
    void listsComputersByHostAndIp();
    void savesEvent_data();
    void savesEvent();
    void refusesMissingNames_data();
    void refusesMissingNames();
    void relinksOneComputerAndAccount_data();
    void relinksOneComputerAndAccount();
    void hostileTextsRoundTrip();
    void failedSaveLeavesNothing_data();
    void failedSaveLeavesNothing();
    void toolbarMessages_data();
    void toolbarMessages();
    void newComputerSelectedButLinkedOnlyOnSave();
    void newAccountStartsWithUsersName();
    void editorActions_data();
    void editorActions();
    void newUserGoesBackToEditor();

private:
    // The caller owns the returned window, which is already loaded and shown. A clienteId of 0 is
    // how the toolbar and editor tests model a missing customer.
    std::unique_ptr<frmUtilizador> open(int userId, int clienteId = 1);
    // Reads go through the same connection the window writes on, so the rows from a save are
    // visible at once.
    Connection &cn() { return m_host->cnLic(); }
    // scalar yields one value from the query. A SQL NULL comes back as a null QVariant, which the
    // tests check with isNull rather than toInt.
    QVariant value(const QString &sql) { return scalar(cn(), sql); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMainHost> m_host;
    std::unique_ptr<ScriptedUi> m_ui;
    // Error reports raised by a window. In each report, elements 2 and 3 hold the form name and
    // the handler name, as failedSaveLeavesNothing checks.
    std::unique_ptr<ReportCatcher> m_reports;
};

void TestFrmUtilizador::init()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kCustomersFixtureSql));
    m_host = std::make_unique<FakeMainHost>(m_db->licString());
    m_ui = std::make_unique<ScriptedUi>();
    m_reports = std::make_unique<ReportCatcher>();
}

void TestFrmUtilizador::cleanup()
{
    // The editor tests register these two actions through installCustomers. Clearing them here
    // keeps one test's registration out of the next.
    setEditorAction(QStringLiteral("Novo"), {});
    setEditorAction(QStringLiteral("Abrir"), {});
    // Torn down in reverse order of creation, so the host and its connection go before the
    // database and environment they depend on.
    m_reports.reset();
    m_ui.reset();
    m_host.reset();
    m_db.reset();
    m_env.reset();
}

std::unique_ptr<frmUtilizador> TestFrmUtilizador::open(int userId, int clienteId)
{
    auto window = std::make_unique<frmUtilizador>(cn());
    // Both keys must be set before Load, because Load reads them to choose the record and to fill
    // the lists for that customer.
    window->Cliente_Main_ID = clienteId;
    window->Utilizador_ID = userId;
    window->Load();
    window->show();
    return window;
}

void TestFrmUtilizador::loadsExistingUser()
{
    // In the fixture, user 1 is linked to computer 10 and account 20, has action 2, and is marked
    // deactivated.
    auto w = open(1);
    QCOMPARE(w->FXDescrit->text(), QStringLiteral("Dona Rosa"));
    QCOMPARE(w->FXUsername->text(), QStringLiteral("rosa"));
    QCOMPARE(w->FXPassword->text(), QStringLiteral("r0sa"));
    QCOMPARE(w->FXMessenger_Email->text(), QStringLiteral("rosa@msn.pt"));
    QCOMPARE(w->FXMessenger_Password->text(), QStringLiteral("msnpw"));
    QCOMPARE(w->FXFolder_Profile->text(), QStringLiteral("210000001"));
    QCOMPARE(w->FXFolder_Personal->text(), QStringLiteral("910000001"));
    QCOMPARE(w->FXAccao_ID->currentData().toInt(), 2);
    QVERIFY(w->FXDesactivado->isChecked());
    QCOMPARE(w->FXPosto_ID->currentData().toInt(), 10);
    QCOMPARE(w->FXEmail_ID->currentData().toInt(), 20);
    // Only this customer's accounts, by address.
    QCOMPARE(entries(w->FXEmail_ID), (QStringList{"21=geral@farmacia.pt", "20=rosa@farmacia.pt"}));
    QVERIFY(m_reports->reports.isEmpty());
}

void TestFrmUtilizador::listsComputersByHostAndIp()
{
    auto w = open(2);
    // Neither host nor IP gives an empty text; the other customer's computer is absent.
    QCOMPARE(entries(w->FXPosto_ID), (QStringList{"12=", "11=PC-CAIXA", "10=PC-ROSA (10.0.0.5)"}));
    QCOMPARE(w->FXPosto_ID->currentIndex(), -1); // user 2 has no computer
}

void TestFrmUtilizador::savesEvent_data()
{
    QTest::addColumn<bool>("pressDelete");
    // A null expected QVariant means the column must be stored as SQL NULL.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("proposed event kept") << false << QVariant(1);
    QTest::newRow("Delete clears it") << true << QVariant();
}

void TestFrmUtilizador::savesEvent()
{
    QFETCH(bool, pressDelete);
    QFETCH(QVariant, expected);
    // Key 0 opens a new user, for which the action list proposes item 1 rather than leaving it
    // empty.
    auto w = open(0);
    QCOMPARE(w->FXAccao_ID->currentData().toInt(), 1);
    QCOMPARE(w->FXAccao_ID->currentText(), QStringLiteral("Telefonar"));
    if (pressDelete) {
        // Delete clears the selection to index -1, which must then be saved as NULL rather than as
        // the first item.
        QTest::keyClick(w->FXAccao_ID, Qt::Key_Delete);
        QCOMPARE(w->FXAccao_ID->currentIndex(), -1);
    }
    w->FXDescrit->setText(QStringLiteral("Ana"));
    w->FXUsername->setText(QStringLiteral("ana"));
    w->Command2_Click();
    // A successful save stores the new key in Utilizador_ID and hides the window. The fixture's
    // users stop at key 3, so a fresh key is above 3.
    QVERIFY(w->Utilizador_ID > 3);
    QVERIFY(!w->isVisible());
    const QVariant accao = value(
        QStringLiteral("SELECT accao_id FROM tbUtilizadores WHERE utilizador_id = %1").arg(w->Utilizador_ID));
    // Null-ness is compared first, because toInt on a null value gives 0 and could not tell NULL
    // from a real zero.
    QCOMPARE(accao.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(accao.toInt(), expected.toInt());
    // cliente_main_id comes from Cliente_Main_ID, set by open's default argument of 1.
    QCOMPARE(
        value(QStringLiteral("SELECT cliente_main_id FROM tbUtilizadores WHERE descrit = 'Ana'")).toInt(), 1);
}

void TestFrmUtilizador::refusesMissingNames_data()
{
    // Rows with blanks only show that the check trims the text: three spaces count as an empty
    // full name.
    QTest::addColumn<QString>("descrit");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::newRow("full name of blanks") << "   "
                                         << "ana"
                                         << "Tem de indicar o nome completo do utilizador."
                                         << "FXDescrit";
    QTest::newRow("user name empty") << "Ana"
                                     << ""
                                     << "Tem de indicar o nome do utilizador."
                                     << "FXUsername";
    QTest::newRow("user name of blanks") << "Ana"
                                         << "  "
                                         << "Tem de indicar o nome do utilizador."
                                         << "FXUsername";
}

void TestFrmUtilizador::refusesMissingNames()
{
    QFETCH(QString, descrit);
    QFETCH(QString, username);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    auto w = open(0);
    // The window must be active, or the focus the refusal gives to the offending field would not
    // show in QApplication::focusWidget.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->FXDescrit->setText(descrit);
    w->FXUsername->setText(username);
    w->Command2_Click();
    QCOMPARE(m_ui->messages(), QStringList{message});
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Information);
    QVERIFY(w->isVisible());
    // A refused save keeps the key at 0 and leaves the fixture's 3 users untouched.
    QCOMPARE(w->Utilizador_ID, 0);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbUtilizadores")).toInt(), 3);
    // focusWidget can be null. A null widget gives an empty name, which fails the comparison
    // instead of crashing.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focused);
}

void TestFrmUtilizador::relinksOneComputerAndAccount_data()
{
    QTest::addColumn<int>("computer"); // -1: Delete pressed in the list
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("linkedComputers");
    QTest::addColumn<QString>("linkedAccounts");
    // The linked columns list the ids tied to user 1 after the save, joined by commas in key
    // order. An empty string means no row is linked.
    QTest::newRow("other computer and account") << 11 << 21 << "11"
                                                << "21";
    QTest::newRow("both lists cleared") << -1 << -1 << ""
                                        << "";
    QTest::newRow("unchanged") << 10 << 20 << "10"
                               << "20";
}

void TestFrmUtilizador::relinksOneComputerAndAccount()
{
    QFETCH(int, computer);
    QFETCH(int, account);
    QFETCH(QString, linkedComputers);
    QFETCH(QString, linkedAccounts);
    // A second computer already on the user: the window keeps only one link.
    m_db->execLic(QStringLiteral("UPDATE tbClients SET utilizador_id = 1 WHERE posto_id = 12"));
    auto w = open(1);
    // A negative id presses Delete to clear the list. Otherwise the entry with that data is
    // selected; findData gives -1 for an unknown id, which would also clear it.
    auto choose = [](QComboBox *list, int id) {
        if (id < 0)
            QTest::keyClick(list, Qt::Key_Delete);
        else
            list->setCurrentIndex(list->findData(id));
    };
    choose(w->FXPosto_ID, computer);
    choose(w->FXEmail_ID, account);
    w->Command2_Click();
    QVERIFY(!w->isVisible());
    // For example, before the save user 1 holds computers 10 and 12, which gives "10,12". The
    // "unchanged" row expects "10" afterwards, so the extra link is dropped even when nothing was
    // edited.
    auto linked = [this](const QString &key, const QString &table) {
        QStringList ids;
        Recordset rs = cn().execute(
            QStringLiteral("SELECT %1 FROM %2 WHERE utilizador_id = 1 ORDER BY %1").arg(key, table));
        for (; !rs.eof(); rs.moveNext())
            ids << rs.value(0).toString();
        rs.close();
        return ids.join(QLatin1Char(','));
    };
    QCOMPARE(linked(QStringLiteral("posto_id"), QStringLiteral("tbClients")), linkedComputers);
    QCOMPARE(linked(QStringLiteral("email_id"), QStringLiteral("tbEmails")), linkedAccounts);
    // Other users' links are untouched.
    QCOMPARE(value(QStringLiteral("SELECT utilizador_id FROM tbClients WHERE posto_id = 13")).toInt(), 3);
    QCOMPARE(value(QStringLiteral("SELECT utilizador_id FROM tbEmails WHERE email_id = 22")).toInt(), 3);
}

void TestFrmUtilizador::hostileTextsRoundTrip()
{
    // Each text mixes quotes, comment markers, LIKE wildcards, backslashes or non-ASCII
    // characters. Each goes into its own field, and must come back exactly as typed.
    const QString texts[] = {QStringLiteral("O'Brien'); DELETE FROM tbUtilizadores; --"),
                             QStringLiteral("a\\b\"c' + '"),
                             QStringLiteral("100% _x_ [y]"),
                             QStringLiteral("Zé ção €"),
                             QStringLiteral("''"),
                             QStringLiteral("-- ;"),
                             QStringLiteral("CHAR(39)")};
    auto w = open(0);
    QLineEdit *edits[] = {w->FXDescrit,         w->FXUsername,           w->FXPassword,
                          w->FXMessenger_Email, w->FXMessenger_Password, w->FXFolder_Profile,
                          w->FXFolder_Personal};
    // The bound 7 matches the length of both arrays.
    for (int i = 0; i < 7; ++i)
        edits[i]->setText(texts[i]);
    w->Command2_Click();
    QVERIFY(m_reports->reports.isEmpty());
    // The fixture's 3 users plus the one just saved; the DELETE in the first text removed nothing.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbUtilizadores")).toInt(), 4);

    // A second window reads the row back from the database, instead of trusting the first window's
    // widgets.
    auto again = open(w->Utilizador_ID);
    QLineEdit *shown[] = {again->FXDescrit,         again->FXUsername,           again->FXPassword,
                          again->FXMessenger_Email, again->FXMessenger_Password, again->FXFolder_Profile,
                          again->FXFolder_Personal};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(shown[i]->text(), texts[i]);
}

void TestFrmUtilizador::failedSaveLeavesNothing_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("fault"); // SQL that makes one statement of the save fail
    QTest::addColumn<QString>("descrit");

    // This row adds no SQL. The failure comes from saving the description FALHA, which the test
    // requires to fail.
    QTest::newRow("new user, update fails") << 0 << QString() << "FALHA";
    // The server's key for a new row can be missing; going on with 0 would link the
    // computer to a user that does not exist.
    QTest::newRow("new user, insert gives no key")
        << 0 << "CREATE TRIGGER sem_chave BEFORE INSERT ON tbUtilizadores BEGIN SELECT RAISE(IGNORE); END;"
        << "Ana";
    // The trigger fires only when an account is linked to a non-null user. Unlinking still passes,
    // but linking aborts after the user row has been updated, so the earlier writes must be
    // undone.
    QTest::newRow("existing user, e-mail link fails after the update")
        << 2
        << "CREATE TRIGGER sem_ligacao BEFORE UPDATE OF utilizador_id ON tbEmails "
           "WHEN NEW.utilizador_id IS NOT NULL BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;"
        << "Ana";
}

void TestFrmUtilizador::failedSaveLeavesNothing()
{
    QFETCH(int, userId);
    QFETCH(QString, fault);
    QFETCH(QString, descrit);

    if (!fault.isEmpty())
        m_db->execLic(fault);
    // Takes a snapshot of the user count, user 2's description, and the counts of unlinked
    // computers and accounts. Equality before and after shows that no partial write, unlink or
    // relink survived the failure.
    const auto table = [this] {
        QStringList rows;
        for (const char *sql : {"SELECT COUNT(*) FROM tbUtilizadores",
                                "SELECT descrit FROM tbUtilizadores WHERE utilizador_id = 2",
                                "SELECT COUNT(*) FROM tbClients WHERE utilizador_id IS NULL",
                                "SELECT COUNT(*) FROM tbEmails WHERE utilizador_id IS NULL"})
            rows << value(QLatin1String(sql)).toString();
        return rows;
    };
    const QStringList before = table();

    auto w = open(userId);
    w->FXDescrit->setText(descrit);
    w->FXUsername->setText(QStringLiteral("ana"));
    w->FXPosto_ID->setCurrentIndex(w->FXPosto_ID->findData(11));
    w->FXEmail_ID->setCurrentIndex(w->FXEmail_ID->findData(21));
    w->Command2_Click();

    // There is exactly one report, naming this form and its save handler. A busyDepth of 0 shows
    // the busy state was released on the failure path.
    QCOMPARE(m_reports->reports.size(), 1);
    QCOMPARE(m_reports->reports.first().at(2), QStringLiteral("frmUtilizador"));
    QCOMPARE(m_reports->reports.first().at(3), QStringLiteral("Command2_Click"));
    QCOMPARE(m_ui->busyDepth, 0);
    // The window stays open with the typed text and the original key, so the user can retry.
    QVERIFY(w->isVisible());
    QCOMPARE(w->FXDescrit->text(), descrit);
    QCOMPARE(w->Utilizador_ID, userId);
    QCOMPARE(table(), before);
    // No computer may point at user 0, the key that would follow from the missing insert key.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbClients WHERE utilizador_id = 0")).toInt(), 0);

    // With the fault gone the same window saves the user once.
    m_db->execLic(QStringLiteral("DROP TRIGGER IF EXISTS sem_chave; DROP TRIGGER IF EXISTS sem_ligacao;"));
    w->FXDescrit->setText(QStringLiteral("Ana"));
    w->Command2_Click();
    // Still one report: the retry raised no new one.
    QCOMPARE(m_reports->reports.size(), 1);
    QVERIFY(!w->isVisible());
    const int key = w->Utilizador_ID;
    // An existing user keeps its key. A new one gets a key above the fixture's 3.
    QVERIFY(userId ? key == userId : key > 3);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM tbUtilizadores")).toInt(), userId ? 3 : 4);
    QCOMPARE(value(QStringLiteral("SELECT descrit FROM tbUtilizadores WHERE utilizador_id = %1").arg(key))
                 .toString(),
             QStringLiteral("Ana"));
    QCOMPARE(value(QStringLiteral("SELECT utilizador_id FROM tbClients WHERE posto_id = 11")).toInt(), key);
    QCOMPARE(value(QStringLiteral("SELECT utilizador_id FROM tbEmails WHERE email_id = 21")).toInt(), key);
}

void TestFrmUtilizador::toolbarMessages_data()
{
    // Toolbar5 serves the computer list and Toolbar6 the account list. With customer 0, the
    // missing-customer message wins over the selection message and carries a different title.
    QTest::addColumn<int>("cliente");
    QTest::addColumn<bool>("computers");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::newRow("computer not chosen") << 1 << true << "Tem de indicar primeiro o computador."
                                         << "Utilizador";
    QTest::newRow("account not chosen") << 1 << false << "Tem de indicar primeiro o email."
                                        << "Utilizador";
    QTest::newRow("no customer, computer") << 0 << true << "Tem de indicar o cliente primeiro."
                                           << "OrvaneManager";
    QTest::newRow("no customer, account") << 0 << false << "Tem de indicar o cliente primeiro."
                                          << "OrvaneManager";
}

void TestFrmUtilizador::toolbarMessages()
{
    QFETCH(int, cliente);
    QFETCH(bool, computers);
    QFETCH(QString, message);
    QFETCH(QString, title);
    // User 2 has neither a computer nor an account selected, so btAbrir has nothing to open.
    auto w = open(2, cliente);
    if (computers)
        w->Toolbar5_ButtonClick(QStringLiteral("btAbrir"));
    else
        w->Toolbar6_ButtonClick(QStringLiteral("btAbrir"));
    QCOMPARE(m_ui->messages(), QStringList{message});
    QCOMPARE(m_ui->calls.first().title, title);
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Information);
    // A refusal opens no child window of either kind.
    QVERIFY(!w->findChild<frmMaquinas *>());
    QVERIFY(!w->findChild<frmEmails *>());
}

void TestFrmUtilizador::newComputerSelectedButLinkedOnlyOnSave()
{
    auto w = open(2);
    // btNovo on the computer toolbar opens frmMaquinas as a child window. It has key 0 and points
    // back to this window through MainUtilizador.
    w->Toolbar5_ButtonClick(QStringLiteral("btNovo"));
    // QPointer turns null when the child is deleted, which lets QTRY_VERIFY wait for the deferred
    // deletion after its save.
    QPointer<frmMaquinas> m = w->findChild<frmMaquinas *>();
    QVERIFY(m);
    QCOMPARE(m->MainUtilizador, w.get());
    QCOMPARE(m->Posto_ID, 0);
    m->FXHost->setText(QStringLiteral("PC-ALVES"));
    m->FXIP->setText(QStringLiteral("10.0.0.9"));
    m->Command2_Click();
    QTRY_VERIFY(!m); // closed and deleted

    // The new computer is added to the list and selected. Its row already exists, but it stays
    // unlinked until the user window itself is saved.
    const int posto = w->FXPosto_ID->currentData().toInt();
    QCOMPARE(w->FXPosto_ID->currentText(), QStringLiteral("PC-ALVES (10.0.0.9)"));
    QCOMPARE(value(QStringLiteral("SELECT host FROM tbClients WHERE posto_id = %1").arg(posto)).toString(),
             QStringLiteral("PC-ALVES"));
    QVERIFY(
        value(QStringLiteral("SELECT utilizador_id FROM tbClients WHERE posto_id = %1").arg(posto)).isNull());

    // Only this save writes user 2 into the new computer's row.
    w->Command2_Click();
    QCOMPARE(
        value(QStringLiteral("SELECT utilizador_id FROM tbClients WHERE posto_id = %1").arg(posto)).toInt(),
        2);
}

void TestFrmUtilizador::newAccountStartsWithUsersName()
{
    auto w = open(2);
    w->FXDescrit->setText(QStringLiteral("Sr. Alves Jr."));
    w->Toolbar6_ButtonClick(QStringLiteral("btNovo"));
    auto *e = w->findChild<frmEmails *>();
    QVERIFY(e);
    QVERIFY(e->isVisible());
    // A new account proposes the user's full name as its name, taken from the text currently typed
    // rather than from the database.
    QCOMPARE(e->FXNome->text(), QStringLiteral("Sr. Alves Jr."));
    e->FXEmail->setText(QStringLiteral("alves@farmacia.pt"));
    e->Command2_Click();
    QCOMPARE(w->FXEmail_ID->currentText(), QStringLiteral("alves@farmacia.pt"));
    // Customer 1's two accounts plus the new one.
    QCOMPARE(w->FXEmail_ID->count(), 3);

    // An existing account opens with its own name.
    w->FXEmail_ID->setCurrentIndex(w->FXEmail_ID->findData(21));
    w->Toolbar6_ButtonClick(QStringLiteral("btAbrir"));
    // The account window closed by the earlier save may be deleted later. Waiting for exactly one
    // child ensures findChild returns the window just opened.
    QTRY_COMPARE(w->findChildren<frmEmails *>().size(), 1);
    auto *opened = w->findChild<frmEmails *>();
    QCOMPARE(opened->Email_ID, 21);
    QCOMPARE(opened->FXNome->text(), QStringLiteral("Geral"));
}

void TestFrmUtilizador::editorActions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("cliente");
    // A selectedUser of 0 matches no item, so findData gives -1 and nothing is selected.
    QTest::addColumn<int>("selectedUser"); // 0: none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // An openedUser of 0 means a window for a new user.
    QTest::addColumn<int>("openedUser"); // -1: no window
    QTest::newRow("Novo without customer") << "Novo" << 0 << 0 << "Tem de indicar o cliente primeiro."
                                           << "OrvaneManager" << -1;
    QTest::newRow("Abrir without customer") << "Abrir" << 0 << 1 << "Tem de indicar o cliente primeiro."
                                            << "OrvaneManager" << -1;
    QTest::newRow("Abrir without user") << "Abrir" << 1 << 0 << "Tem de indicar primeiro o utilizador."
                                        << "Pedido de Assistência" << -1;
    QTest::newRow("Novo") << "Novo" << 1 << 1 << ""
                          << "" << 0;
    QTest::newRow("Abrir") << "Abrir" << 1 << 2 << ""
                           << "" << 2;
}

void TestFrmUtilizador::editorActions()
{
    QFETCH(QString, key);
    QFETCH(int, cliente);
    QFETCH(int, selectedUser);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(int, openedUser);
    // installCustomers is what lets editorAction find "Novo" and "Abrir"; cleanup clears both
    // afterwards.
    installCustomers();
    FakeEditorHost editor(m_host.get());
    editor.cliente = cliente;
    editor.FXUtilizador_ID->addItem(QStringLiteral("Dona Rosa"), 1);
    editor.FXUtilizador_ID->addItem(QStringLiteral("Sr. Alves"), 2);
    editor.FXUtilizador_ID->setCurrentIndex(editor.FXUtilizador_ID->findData(selectedUser));

    const EditorAction *action = editorAction(key);
    QVERIFY(action);
    (*action)(editor);

    // The opened window is a child of the editor host, so findChild finds it.
    auto *w = editor.findChild<frmUtilizador *>();
    if (openedUser < 0) {
        QCOMPARE(m_ui->messages(), QStringList{message});
        QCOMPARE(m_ui->calls.first().title, title);
        QVERIFY(!w);
        return;
    }
    QVERIFY(m_ui->messages().isEmpty());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // The window is non-modal and points back to the editor through Main. For "Abrir" it loads the
    // selected user 2; for "Novo" it starts empty.
    QVERIFY(!w->isModal());
    QCOMPARE(w->Main, static_cast<EditorHost *>(&editor));
    QCOMPARE(w->Cliente_Main_ID, cliente);
    QCOMPARE(w->Utilizador_ID, openedUser);
    QCOMPARE(w->FXDescrit->text(), openedUser ? QStringLiteral("Sr. Alves") : QString());
}

void TestFrmUtilizador::newUserGoesBackToEditor()
{
    installCustomers();
    FakeEditorHost editor(m_host.get());
    editor.cliente = 1;
    (*editorAction(QStringLiteral("Novo")))(editor);
    QPointer<frmUtilizador> w = editor.findChild<frmUtilizador *>();
    QVERIFY(w);
    w->FXDescrit->setText(QStringLiteral("Carla"));
    w->FXUsername->setText(QStringLiteral("carla"));
    w->Command2_Click();
    // A window opened through the editor deletes itself after a successful save.
    QTRY_VERIFY(!w);

    QComboBox *users = editor.FXUtilizador_ID;
    const int key =
        value(QStringLiteral("SELECT utilizador_id FROM tbUtilizadores WHERE descrit = 'Carla'")).toInt();
    // The editor's list now holds the new user, sorted by name ahead of the fixture's users, and
    // selects it.
    QCOMPARE(entries(users),
             (QStringList{QStringLiteral("%1=Carla").arg(key), "1=Dona Rosa", "2=Sr. Alves"}));
    QCOMPARE(users->currentData().toInt(), key);
}

QTEST_MAIN(TestFrmUtilizador)
#include "tst_frmUtilizador.moc"
