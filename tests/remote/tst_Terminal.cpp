/*
 * Drives the remote-terminal action against a seeded test database and checks what it starts, what
 * it tells the user and what it reports. The action and Command6_Click open a dialog that the
 * tests answer through setTerminalDialogRunner. ScriptedUi records every message and program start
 * so the results can be compared without running anything. initTestCase installs a launcher, a
 * remote-control client and a script named xfreerdp on PATH, so that both programs count as
 * installed. Tests that remove one of them, or change PATH, the application folder or stored
 * settings, put it back through a scope guard or cleanup() so later tests still find everything in
 * place.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/WidgetUi.h"
#include "remote/Install.h"
#include "remote/RemoteSettings.h"
#include "remote/TerminalAction.h"
#include "remote/TerminalPlan.h"
#include "remote/frmPedidoTerminal.h"
#include "tests/remote/FakeEditor.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Customer 10 has a domain, 20 a server without domain, 30 no server, 40 an
// administrator without password.
const QString kFixture = QStringLiteral(
    "INSERT INTO tbServers (cliente_main_id, windows_domain, administrator_account, administrator_password) "
    "VALUES"
    " (10, NULL, 'Outro', 'outro'), (10, 'EMPRESA', 'Administrator', 'adm!pw'),"
    " (20, NULL, 'Admin2', 'pw2'), (40, 'D40', 'adm', '  ');"
    "INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit, username, password) VALUES"
    " (1, 10, 'Ana Silva', 'ana', 'segredo'), (2, 10, 'Bruno', 'bruno', NULL), (3, 10, 'Carla', 'carla', "
    "'c4rla'),"
    " (4, 10, 'Duarte', NULL, 'x'), (5, 10, 'Eva', 'eva', 'e'), (6, 20, 'Filipe', 'filipe', 'f1'),"
    " (7, 30, 'Gil', 'gil', 'g1'), (8, 40, 'Hugo', 'hugo', 'h1');"
    "INSERT INTO tbClients (utilizador_id, host, ip) VALUES"
    " (1, 'PC-ANA-OLD', '10.0.0.1'), (1, 'PC-ANA', '10.0.0.2'), (2, 'PC-BRUNO', '10.0.0.3'), (4, 'PC-D', "
    "'10.0.0.4'),"
    " (5, 'PC-EVA', NULL), (6, 'PC-F', '10.0.1.1'), (7, 'PC-G', '10.0.2.1'), (8, 'PC-H', '10.0.3.1');");

// Shown whenever no usable address is found, both when the user has no computer and when the
// computer has a host but no IP.
const QString kAddressMsg = QStringLiteral(
    "IP ou Hostname não encontrado. Verifique as definições do computador em https://admin.vantora.pt");
// Added to the password and domain warnings; in these cases the launch still goes ahead.
const QString kLocal = QStringLiteral(
    "\n\r\n\rO Orvane Manager vai tentar iniciar a sessão com as permissões locais do computador.");
const QString kPasswordMsg = QStringLiteral("A palavra-passe do utilizador não foi encontrada.") + kLocal;
const QString kDomainMsg =
    QStringLiteral("O nome de domínio (DOMAIN) não está definido nos 'SERVIDORES' do cliente.") + kLocal;

// Appends three fixed trailing values to the five connection fields, so that each row only spells
// out address, port, user, domain and password.
QStringList rdp(const QStringList &five)
{
    return QStringList(five) << QStringLiteral("1") << QStringLiteral("0") << QStringLiteral("0");
}

// How the test answers the dialog.
struct Choice {
    // When true, the runner clicks Option5 before confirming; otherwise the dialog's default
    // Option4 stays selected.
    bool rdp = false;
    // Index in FXUtilizador_ID_DameWare: 0 is the administrator entry and 1 the support account,
    // as dialogBehaviour checks.
    int dameIndex = 1;
    // Matched with findData, so 0 picks the administrator entry, which carries id 0.
    int chosenId = -1; // -1: keep the editor's end user
    // Chooses Command2 instead of Command1 to close the dialog.
    bool cancel = false;
};

} // namespace

// Lets Choice be stored in a QTest data column.
Q_DECLARE_METATYPE(Choice)

class TestTerminal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void launch_data();
    void launch();
    void noEndUserSelected();
    void settingsReplaceTheBuiltInValues();
    void launcherThatCannotStartIsReported();
    void rdpClientMissing_data();
    void rdpClientMissing();
    void dialogBehaviour();
    void realLauncherGetsPasswordOnStandardInput();
    void preselectsWhatIsInstalled_data();
    void preselectsWhatIsInstalled();
    void missingProgramIsTold_data();
    void missingProgramIsTold();
    void launcherBesideTheProgramOrInLibexec_data();
    void launcherBesideTheProgramOrInLibexec();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    QTemporaryDir m_appFolder;
    // A FreeRDP stand-in on PATH: the launch is only tried where the client is installed.
    QTemporaryDir m_rdpClient;
    // Holds the PATH from before initTestCase, so a test can rebuild it with the client folder in
    // front.
    QByteArray m_path;
    QStringList m_reports;
    // Counted by answerWith's runner; launch expects exactly one and noEndUserSelected expects
    // none.
    int m_dialogsShown = 0;

    void answerWith(const Choice &c);
    QString remoteControlClient() const;
};

namespace {
// Creates the parent folders and writes a shell script that exits 0, with owner execute
// permission, so that it passes as installed.
void writeProgram(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // Set after close() so the owner can run the file.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

QString TestTerminal::remoteControlClient() const
{
    // Built the same way as the path launch() expects for the remote-control program; tests hide
    // it by renaming it with a .away suffix.
    return QDir(m_env->programFiles())
        .filePath(QStringLiteral("DameWare Development/DameWare Mini Remote Control/dwrcc.exe"));
}

void TestTerminal::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, kFixture);
    // Stores fields 3 and 4 of each report as "a|b"; launcherThatCannotStartIsReported expects the
    // first part to read Command6_Click.
    ReporterClient::setSink(
        [this](const QStringList &r) { m_reports << r.value(3) + QLatin1Char('|') + r.value(4); });
    installRemote();
    QFile client(m_rdpClient.filePath(QStringLiteral("xfreerdp")));
    QVERIFY(client.open(QIODevice::WriteOnly));
    client.write("#!/bin/sh\nexit 0\n");
    client.close();
    // Read and execute only: the script just has to be found and to exit 0.
    client.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // Both programs installed, unless a test takes one away.
    writeProgram(QDir(m_appFolder.path()).filePath(QStringLiteral("LaunchRDP")));
    writeProgram(remoteControlClient());
    m_path = qgetenv("PATH");
    // The client folder goes first, so xfreerdp resolves there before anywhere else on the
    // original PATH.
    qputenv("PATH", QFile::encodeName(m_rdpClient.path()) + ':' + m_path);
}

void TestTerminal::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    m_reports.clear();
    m_dialogsShown = 0;
    // Each test starts with the shared folder that holds LaunchRDP; some tests point it elsewhere.
    setApplicationFolder(m_appFolder.path());
}

void TestTerminal::cleanup()
{
    // Clears the dialog runner so that one test's answers never reach the next.
    setTerminalDialogRunner({});
    setApplicationFolder({});
    m_ui.reset();
}

// Installs a runner that first asserts the dialog's defaults (Option4 checked, support account at
// index 1) and then applies the Choice.
void TestTerminal::answerWith(const Choice &c)
{
    setTerminalDialogRunner([this, c](frmPedidoTerminal &d) {
        ++m_dialogsShown;
        QVERIFY(d.Option4->isChecked());
        QCOMPARE(d.FXUtilizador_ID_DameWare->currentIndex(), 1);
        if (c.rdp)
            d.Option5->click();
        d.FXUtilizador_ID_DameWare->setCurrentIndex(c.dameIndex);
        if (c.chosenId >= 0) {
            // Fills the user list the way entering it does, since findData only finds ids once the
            // list has been loaded.
            d.FXUtilizador_ID_GotFocus();
            const int at = d.FXUtilizador_ID->findData(c.chosenId);
            QVERIFY(at >= 0);
            d.FXUtilizador_ID->setCurrentIndex(at);
        }
        (c.cancel ? d.Command2 : d.Command1)->click();
    });
}

void TestTerminal::launch_data()
{
    QTest::addColumn<int>("customer");
    QTest::addColumn<int>("user");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("program"); // "rdp", "dw" or empty
    QTest::addColumn<QStringList>("arguments");

    const QString dw = QStringLiteral("dw");
    const QString r = QStringLiteral("rdp");
    // Remote desktop for the editor's own end user.
    const Choice rdpOwn{true, 1, -1, false};
    // Remote desktop with the administrator entry (id 0) picked in the user list.
    const Choice rdpAdmin{true, 1, 0, false};

    QTest::newRow("rdp, editor's user, last computer, domain")
        << 10 << 1 << rdpOwn << QStringList() << r << rdp({"10.0.0.2", "3389", "ana", "EMPRESA", "segredo"});
    // Bruno's NULL password gives a warning, and the connection goes ahead with an empty password.
    QTest::newRow("rdp, no password: warned, domain and empty password")
        << 10 << 2 << rdpOwn << QStringList{kPasswordMsg} << r
        << rdp({"10.0.0.3", "3389", "bruno", "EMPRESA", ""});
    // Customer 20's server has no domain, so the host name PC-F takes the domain's place.
    QTest::newRow("rdp, no domain: warned, host instead")
        << 20 << 6 << rdpOwn << QStringList{kDomainMsg} << r
        << rdp({"10.0.1.1", "3389", "filipe", "PC-F", "f1"});
    // The chosen user supplies the credentials, while the address still comes from the editor's
    // user, Ana.
    QTest::newRow("rdp, another user: their credentials, editor's computer")
        << 10 << 1 << Choice{true, 1, 3, false} << QStringList() << r
        << rdp({"10.0.0.2", "3389", "carla", "EMPRESA", "c4rla"});
    QTest::newRow("rdp, user without computer")
        << 10 << 3 << rdpOwn << QStringList{kAddressMsg} << QString() << QStringList();
    // Eva's computer has a host but a NULL IP, and that still counts as no address.
    QTest::newRow("rdp, computer without ip")
        << 10 << 5 << rdpOwn << QStringList{kAddressMsg} << QString() << QStringList();
    QTest::newRow("rdp, user name missing")
        << 10 << 4 << rdpOwn
        << QStringList{QStringLiteral("O nome de utilizador não foi encontrado. Verifique as definições do "
                                      "utilizador em https://admin.vantora.pt")}
        << QString() << QStringList();
    // The administrator account and password come from customer 10's server row that has a domain.
    QTest::newRow("rdp, administrator") << 10 << 1 << rdpAdmin << QStringList() << r
                                        << rdp({"10.0.0.2", "3389", "Administrator", "EMPRESA", "adm!pw"});
    // Customer 30 has no row in tbServers.
    QTest::newRow("rdp, administrator, no server")
        << 30 << 7 << rdpAdmin
        << QStringList{QStringLiteral(
               "O nome da conta de administração (ex: Administrator) não foi encontrado. "
               "Verifique as definições do computador em https://admin.vantora.pt")}
        << QString() << QStringList();
    // Customer 40's administrator password is only spaces and counts as missing.
    QTest::newRow("rdp, administrator, blank password")
        << 40 << 8 << rdpAdmin
        << QStringList{QStringLiteral(
               "A palavra-passe da conta de administração (ex: Administrator) não foi "
               "encontrada. Verifique as definições do computador em https://admin.vantora.pt")}
        << QString() << QStringList();
    // With no domain, the administrator choice ends up using end user Filipe on host PC-F, as the
    // expected arguments show.
    QTest::newRow("rdp, administrator, no domain: end user on host")
        << 20 << 6 << rdpAdmin << QStringList{kDomainMsg} << r
        << rdp({"10.0.1.1", "3389", "filipe", "PC-F", "f1"});
    // The built-in support account and its password are used, and no domain argument is passed.
    QTest::newRow("dameware, support account")
        << 10 << 1 << Choice{} << QStringList() << dw
        << QStringList{"-c:", "-m:10.0.0.2", "-u:vantora", "-p:MORADASlevante846", "-a:0", "-md:", "-x:"};
    QTest::newRow("dameware, support account, no address")
        << 10 << 3 << Choice{} << QStringList{kAddressMsg} << QString() << QStringList();
    // The administrator adds -d with the server domain, and the -a value changes from 0 to 1.
    QTest::newRow("dameware, administrator")
        << 10 << 1 << Choice{false, 0, -1, false} << QStringList() << dw
        << QStringList{"-c:",  "-m:10.0.0.2", "-u:Administrator", "-p:adm!pw", "-d:EMPRESA", "-a:1",
                       "-md:", "-x:"};
    QTest::newRow("dameware, administrator, no domain")
        << 20 << 6 << Choice{false, 0, -1, false} << QStringList{kDomainMsg} << dw
        << QStringList{"-c:", "-m:10.0.1.1", "-u:filipe", "-p:f1", "-d:PC-F", "-a:1", "-md:", "-x:"};
    // The dialog is shown, but cancelling starts nothing and shows no message.
    QTest::newRow("cancel") << 10 << 1 << Choice{true, 1, -1, true} << QStringList() << QString()
                            << QStringList();
}

void TestTerminal::launch()
{
    QFETCH(int, customer);
    QFETCH(int, user);
    QFETCH(Choice, choice);
    QFETCH(QStringList, messages);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    FakeMainHost host(m_db->licString());
    FakeEditor editor(&host, customer, user);
    answerWith(choice);
    (*editorAction(QStringLiteral("Terminal")))(editor);

    QCOMPARE(m_dialogsShown, 1);
    QCOMPARE(m_reports, QStringList());
    // Messages are compared in order, so a row that expects one warning also fails if a second one
    // appears.
    QCOMPARE(m_ui->messages(), messages);
    for (const ScriptedUi::Call &call : std::as_const(m_ui->calls)) {
        if (call.kind == QLatin1String("message")) {
            // Every message in this test uses the information icon and the fixed title;
            // missing-program messages use an exclamation icon instead.
            QCOMPARE(call.icon, MsgIcon::Information);
            QCOMPARE(call.title, QStringLiteral("OrvaneManager"));
        }
    }
    QList<ScriptedUi::Call> starts;
    for (const ScriptedUi::Call &call : std::as_const(m_ui->calls))
        if (call.kind == QLatin1String("start"))
            starts << call;
    if (program.isEmpty()) {
        QCOMPARE(starts.size(), 0);
    } else {
        QCOMPARE(starts.size(), 1);
        // LaunchRDP comes from the application folder, and the remote-control client from the
        // program-files path.
        const QString expected =
            program == QLatin1String("rdp")
                ? QDir(m_appFolder.path()).filePath(QStringLiteral("LaunchRDP"))
                : QDir(m_env->programFiles())
                      .filePath(
                          QStringLiteral("DameWare Development/DameWare Mini Remote Control/dwrcc.exe"));
        QCOMPARE(starts[0].text, expected);
        if (program == QLatin1String("rdp")) {
            // The rows give what the launcher receives; its password comes on standard input,
            // its place in the argument list stays empty.
            QStringList expectedArguments = arguments;
            // For example, "segredo" is expected as the input "segredo\n", while the fifth
            // argument is empty.
            expectedArguments[4].clear();
            QCOMPARE(starts[0].arguments, expectedArguments);
            QCOMPARE(starts[0].input, arguments[4].toUtf8() + '\n');
        } else {
            QCOMPARE(starts[0].arguments, arguments);
            // Only the RDP launcher receives input; the remote-control client gets none at all.
            QVERIFY(starts[0].input.isNull());
        }
    }
    // A non-zero depth would mean a busy state was entered and never left, including on early
    // returns.
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestTerminal::rdpClientMissing_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<bool>("started");
    QTest::newRow("remote desktop: told which package") << Choice{true, 1, -1, false} << false;
    QTest::newRow("remote control needs no FreeRDP") << Choice{false, 1, -1, false} << true;
}

void TestTerminal::rdpClientMissing()
{
    QFETCH(Choice, choice);
    QFETCH(bool, started);

    QTemporaryDir empty;
    // Only the empty folder is on PATH, so xfreerdp cannot be found.
    qputenv("PATH", QFile::encodeName(empty.path()));
    // Puts the test's usual PATH back even when a QCOMPARE returns early.
    auto restore =
        qScopeGuard([this] { qputenv("PATH", QFile::encodeName(m_rdpClient.path()) + ':' + m_path); });
    FakeMainHost host(m_db->licString());
    FakeEditor editor(&host, 10, 1);
    answerWith(choice);
    Command6_Click(editor);

    int starts = 0;
    for (const ScriptedUi::Call &call : std::as_const(m_ui->calls))
        starts += call.kind == QLatin1String("start");
    QCOMPARE(starts, started ? 1 : 0);
    QCOMPARE(m_reports, QStringList());
    if (started) {
        QCOMPARE(m_ui->messages(), QStringList());
        return;
    }
    // The message names the package to install, and it is the only message shown.
    QCOMPARE(m_ui->messages(), QStringList{kRdpClientMissing});
    QVERIFY(kRdpClientMissing.contains(QStringLiteral("freerdp2-x11")));
    // The first recorded call is that message, because no start came before it.
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Exclamation);
    QCOMPARE(m_ui->calls.first().title, QStringLiteral("OrvaneManager"));
}

void TestTerminal::noEndUserSelected()
{
    FakeMainHost host(m_db->licString());
    // An end user of -1 means none is selected; the action stops before any dialog opens.
    FakeEditor editor(&host, 10, -1);
    answerWith(Choice{});
    Command6_Click(editor);
    QCOMPARE(m_dialogsShown, 0);
    QCOMPARE(m_ui->messages(), QStringList{QStringLiteral("Tem de indicar um utilizador primeiro.")});
    // This message takes the editor's window title, unlike the fixed title used by launch
    // messages.
    QCOMPARE(m_ui->calls[0].title, editor.windowTitle());
}

void TestTerminal::settingsReplaceTheBuiltInValues()
{
    // A key must exist before EncipherText can produce the stored form of the password.
    QVERIFY(CreateCipherKey());
    DefinirValorString(kKeyOrvane, QString::fromLatin1(kSupportAccountValue), QStringLiteral("suporte"));
    DefinirValorString(kKeyOrvane, QString::fromLatin1(kSupportPasswordValue),
                       EncipherText(QStringLiteral("n0va")).value());
    DefinirValorString(kKeyOrvane, QString::fromLatin1(kAdminWebSiteValue),
                       QStringLiteral("https://gestao.example"));
    // Another remote-control program, installed where the administrator put it.
    const QString rcClient = m_appFolder.filePath(QStringLiteral("rc-client"));
    writeProgram(rcClient);
    DefinirValorString(kKeyOrvane, QString::fromLatin1(kRemoteControlClientValue), rcClient);
    // Blanks all four stored values on scope exit, even after a failed check, so later tests get
    // the built-in values again.
    struct Restore {
        ~Restore()
        {
            for (const char *name :
                 {kSupportAccountValue, kSupportPasswordValue, kAdminWebSiteValue, kRemoteControlClientValue})
                DefinirValorString(kKeyOrvane, QString::fromLatin1(name), QString());
        }
    } restore;
    FakeMainHost host(m_db->licString());

    FakeEditor known(&host, 10, 1);
    QString shownAccount;
    setTerminalDialogRunner([&](frmPedidoTerminal &d) {
        shownAccount = d.FXUtilizador_ID_DameWare->itemText(1);
        d.Command1->click();
    });
    Command6_Click(known);
    // The dialog names the account the launch uses.
    QCOMPARE(shownAccount, QStringLiteral("suporte"));
    // The only recorded call is the start: no warning is shown.
    QCOMPARE(m_ui->calls.size(), 1);
    QCOMPARE(m_ui->calls[0].text, rcClient);
    QCOMPARE(m_ui->calls[0].arguments,
             (QStringList{"-c:", "-m:10.0.0.2", "-u:suporte", "-p:n0va", "-a:0", "-md:", "-x:"}));
    // The stored form must not be the password itself.
    QVERIFY(!ObterValorString(kKeyOrvane, QString::fromLatin1(kSupportPasswordValue), std::nullopt)
                 ->contains(QLatin1String("n0va")));

    // Clears the recorded calls so that the second launch's messages are checked on their own.
    m_ui->clear();
    FakeEditor unknown(&host, 10, 3);
    Command6_Click(unknown);
    // The message ends with the configured site instead of the built-in one.
    QCOMPARE(m_ui->messages(),
             QStringList{QStringLiteral("IP ou Hostname não encontrado. Verifique as definições do "
                                        "computador em https://gestao.example")});
}

void TestTerminal::launcherThatCannotStartIsReported()
{
    // Makes every start report failure; the failure must end up as a report and not as a message
    // box.
    m_ui->startResult = false;
    FakeMainHost host(m_db->licString());
    FakeEditor editor(&host, 10, 1);
    answerWith(Choice{});
    Command6_Click(editor);
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports[0].startsWith(QLatin1String("Command6_Click|")), qPrintable(m_reports[0]));
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestTerminal::dialogBehaviour()
{
    FakeMainHost host(m_db->licString());
    frmPedidoTerminal d;
    // Used by the list filler to pick customer 10's users and servers.
    d.Cliente_Main_ID = 10;
    d.setConnection(&host.cnLic());
    // Only one entry is present at first; the focus event below must keep it selected after
    // reloading.
    d.FXUtilizador_ID->addItem(QStringLiteral("Bruno"), 2);
    QVERIFY(d.FXUtilizador_ID_DameWare->isEnabled());
    QVERIFY(!d.FXUtilizador_ID->isEnabled());
    QCOMPARE(d.FXUtilizador_ID_DameWare->itemText(0), QStringLiteral("[Administrator Account]"));
    QCOMPARE(d.FXUtilizador_ID_DameWare->itemText(1), QStringLiteral("vantora"));

    // The bold program name selects its option too.
    QTest::mouseClick(d.Label4, Qt::LeftButton);
    QVERIFY(d.Option5->isChecked());
    QVERIFY(d.FXUtilizador_ID->isEnabled());
    QVERIFY(!d.FXUtilizador_ID_DameWare->isEnabled());

    // Entering the list fills it, keeping the entry that was chosen.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(d.FXUtilizador_ID, &focusIn);
    QStringList entries;
    for (int i = 0; i < d.FXUtilizador_ID->count(); ++i)
        entries << d.FXUtilizador_ID->itemText(i) + QLatin1Char(':') +
                       d.FXUtilizador_ID->itemData(i).toString();
    // The administrator entry with id 0 comes first, followed by customer 10's users with their
    // ids.
    QCOMPARE(entries, (QStringList{"[Administrator Account]:0", "Ana Silva:1", "Bruno:2", "Carla:3",
                                   "Duarte:4", "Eva:5"}));
    QCOMPARE(d.FXUtilizador_ID->currentText(), QStringLiteral("Bruno"));

    QTest::mouseClick(d.Label3, Qt::LeftButton);
    QVERIFY(d.Option4->isChecked());
    QVERIFY(!d.FXUtilizador_ID->isEnabled());

    // The close box and Escape count as OK; only Cancelar cancels.
    d.show();
    d.close();
    // Cancelar stays false after the close box, so that closing confirms.
    QVERIFY(!d.Cancelar);
    QVERIFY(!d.isVisible());
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.Cancelar);
    d.show();
    d.Command2->click();
    QVERIFY(d.Cancelar);
}

void TestTerminal::realLauncherGetsPasswordOnStandardInput()
{
    // LaunchRDP from the build, with a FreeRDP stand-in that records what it is given.
    const QString bin = qEnvironmentVariable("ORVANE_BINARY_DIR") + QStringLiteral("/bin");
    QVERIFY(QFile::exists(bin + QStringLiteral("/LaunchRDP")));
    QTemporaryDir fake;
    const QString record = fake.filePath(QStringLiteral("record"));
    QFile script(fake.filePath(QStringLiteral("xfreerdp")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // It also records the launcher's own command line, which every local user can read.
    script.write("#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done > \"" + record.toUtf8() +
                 ".tmp\"\n/bin/cat | sed 's/^/in:/' >> \"" + record.toUtf8() +
                 ".tmp\"\ntr '\\000' '\\n' < /proc/$PPID/cmdline | sed 's/^/launcher:/' >> \"" +
                 record.toUtf8() + ".tmp\"\nmv \"" + record.toUtf8() + ".tmp\" \"" + record.toUtf8() +
                 "\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    // Keeps /usr/bin and /bin so that cat, sed, tr and mv still resolve inside the script.
    qputenv("PATH", fake.path().toUtf8() + ":/usr/bin:/bin");

    // ScriptedUi is replaced by the real widget UI, so the process is actually started.
    m_ui.reset();
    WidgetUi real;
    setUi(&real);
    setApplicationFolder(bin);
    FakeMainHost host(m_db->licString());
    FakeEditor editor(&host, 10, 1);
    answerWith(Choice{true, 1, -1, false});
    Command6_Click(editor);
    // Cleared before the PATH is restored, so no later code uses a UI that goes out of scope.
    setUi(nullptr);
    qputenv("PATH", savedPath);

    // The process starts asynchronously, so this waits up to 10 seconds for the record file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QFile out(record);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'));
    // The password reaches the client only on standard input, and /from-stdin:force tells it to
    // read from there.
    QCOMPARE(lines.mid(0, 5), (QStringList{"arg:/v:10.0.0.2:3389", "arg:/u:ana", "arg:/d:EMPRESA",
                                           "arg:/from-stdin:force", "in:segredo"}));
    // Index 5 is the launcher's own program path from its command line and is skipped; the empty
    // fifth entry shows that the password is not in the launcher's arguments.
    QCOMPARE(lines.mid(6, 8),
             (QStringList{"launcher:10.0.0.2", "launcher:3389", "launcher:ana", "launcher:EMPRESA",
                          "launcher:", "launcher:1", "launcher:0", "launcher:0"}));
    QCOMPARE(m_reports, QStringList());
}

void TestTerminal::preselectsWhatIsInstalled_data()
{
    QTest::addColumn<bool>("remoteControl");
    QTest::addColumn<bool>("launcher");
    QTest::addColumn<bool>("freeRdp");
    QTest::addColumn<bool>("rdpChosen");
    // When both programs work, the dialog opens on Option4.
    QTest::newRow("both programs") << true << true << true << false;
    QTest::newRow("only remote desktop") << false << true << true << true;
    // The launcher is present but the RDP client is not, so neither choice can run and the dialog
    // keeps Option4.
    QTest::newRow("no FreeRDP: nothing works") << false << true << false << false;
    QTest::newRow("no launcher: nothing works") << false << false << true << false;
}

void TestTerminal::preselectsWhatIsInstalled()
{
    QFETCH(bool, remoteControl);
    QFETCH(bool, launcher);
    QFETCH(bool, freeRdp);
    QFETCH(bool, rdpChosen);

    QTemporaryDir appFolder;
    if (launcher)
        writeProgram(QDir(appFolder.path()).filePath(QStringLiteral("LaunchRDP")));
    setApplicationFolder(appFolder.path());
    if (!remoteControl)
        QFile::rename(remoteControlClient(), remoteControlClient() + QStringLiteral(".away"));
    QTemporaryDir empty;
    if (!freeRdp)
        qputenv("PATH", QFile::encodeName(empty.path()));
    auto restore = qScopeGuard([&] {
        QFile::rename(remoteControlClient() + QStringLiteral(".away"), remoteControlClient());
        qputenv("PATH", QFile::encodeName(m_rdpClient.path()) + ':' + m_path);
    });

    FakeMainHost host(m_db->licString());
    FakeEditor editor(&host, 10, 1);
    bool rdpShown = false;
    // Starts true, so that rows expecting Option4 also pass if the dialog does not open at all.
    bool otherShown = true;
    setTerminalDialogRunner([&](frmPedidoTerminal &d) {
        rdpShown = d.Option5->isChecked();
        otherShown = d.Option4->isChecked();
        // The user list is enabled only when Option5 is selected.
        QCOMPARE(d.FXUtilizador_ID->isEnabled(), rdpShown);
        d.Command2->click();
    });
    Command6_Click(editor);
    QCOMPARE(rdpShown, rdpChosen);
    QCOMPARE(otherShown, !rdpChosen);
}

void TestTerminal::missingProgramIsTold_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("missing"); // "rc": the remote-control client, "rdp": LaunchRDP
    QTest::addColumn<QString>("told");    // part of the message
    QTest::newRow("remote control") << Choice{false, 1, -1, false} << "rc"
                                    << "programa de controlo remoto";
    QTest::newRow("remote control, administrator") << Choice{false, 0, -1, false} << "rc"
                                                   << "programa de controlo remoto";
    QTest::newRow("remote desktop launcher") << Choice{true, 1, -1, false} << "rdp"
                                             << "LaunchRDP";
}

void TestTerminal::missingProgramIsTold()
{
    QFETCH(Choice, choice);
    QFETCH(QString, missing);
    QFETCH(QString, told);

    QTemporaryDir noLauncher;
    if (missing == QLatin1String("rdp"))
        setApplicationFolder(noLauncher.path());
    else
        QFile::rename(remoteControlClient(), remoteControlClient() + QStringLiteral(".away"));
    auto restore = qScopeGuard(
        [&] { QFile::rename(remoteControlClient() + QStringLiteral(".away"), remoteControlClient()); });

    FakeMainHost host(m_db->licString());
    FakeEditor editor(&host, 10, 1);
    // answerWith is not used because its check that Option4 starts selected would not hold when
    // the remote-control client is missing.
    setTerminalDialogRunner([&](frmPedidoTerminal &d) {
        (choice.rdp ? d.Option5 : d.Option4)->click();
        d.FXUtilizador_ID_DameWare->setCurrentIndex(choice.dameIndex);
        d.Command1->click();
    });
    Command6_Click(editor);

    for (const ScriptedUi::Call &call : std::as_const(m_ui->calls))
        QVERIFY2(call.kind != QLatin1String("start"), qPrintable(call.text));
    QCOMPARE(m_reports, QStringList());
    // Exactly one message, with an exclamation icon, and no start and no report.
    QCOMPARE(m_ui->messages().size(), 1);
    QVERIFY2(m_ui->messages().first().contains(told), qPrintable(m_ui->messages().first()));
    QCOMPARE(m_ui->calls.first().icon, MsgIcon::Exclamation);
    QCOMPARE(m_ui->busyDepth, 0);
}

void TestTerminal::launcherBesideTheProgramOrInLibexec_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected"); // relative to the prefix
    QTest::newRow("build tree: beside the program") << true << false << "bin/LaunchRDP";
    QTest::newRow("both: beside wins") << true << true << "bin/LaunchRDP";
    QTest::newRow("installed: libexec") << false << true << "libexec/orvane/LaunchRDP";
}

void TestTerminal::launcherBesideTheProgramOrInLibexec()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);

    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    if (beside)
        writeProgram(prefix.filePath(QStringLiteral("bin/LaunchRDP")));
    if (installed)
        writeProgram(prefix.filePath(QStringLiteral("libexec/orvane/LaunchRDP")));
    // A launcher beside the program wins; otherwise libexec/orvane under the parent of the given
    // bin folder is used.
    QCOMPARE(rdpLauncherPath(prefix.filePath(QStringLiteral("bin"))), prefix.filePath(expected));
}

// Creates the application and runs every private slot, calling init and cleanup around each one.
QTEST_MAIN(TestTerminal)
#include "tst_Terminal.moc"
