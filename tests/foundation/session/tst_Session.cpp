/*
 * Tests the session layer: connection strings built from stored settings, OpenConnection reading
 * "dt..." values, TestConnection with its retry dialog, the GuardSqlServer wrapper, and the real
 * frmServerDialog. init installs a factory so that every server dialog the code asks for is a
 * FakeDialog writing into m_script; its events list records the order of button, show, user and
 * unload steps. answer decides TryAgain, and onShow lets a case inspect state while the dialog is
 * up. Cases build their own TestDatabase, whose goOffline and comeBack simulate losing the server,
 * and a WindowProbe that records the enabled values TestConnection sets on the caller's window.
 * PostgreSQL rows skip themselves when no server is configured.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/db/Connection.h"
#include "foundation/db/Definitions.h"
#include "foundation/db/ServerDialogHost.h"
#include "foundation/db/Session.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/frmServerDialog.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

using namespace orvane;
using orvane::test::PgTestDatabase;
using orvane::test::PgTestServer;
using orvane::test::TestDatabase;
using orvane::test::TestEnv;

namespace {

// What the connection code did with the dialog. When the dialog waits for the user
// (visible, button enabled) the scripted answer runs from the event loop and gives TryAgain.
struct DialogScript {
    // Step names from every FakeDialog in call order; created counts constructions, so a case can
    // tell one reused dialog from several.
    QStringList events;
    int created = 0;
    // Its return becomes TryAgain. Left unset, the dialog never answers and the code under test
    // gets no "user" step.
    std::function<bool()> answer;
    std::function<void()> onShow;
};

class FakeDialog : public ServerDialog {
public:
    explicit FakeDialog(DialogScript &script) : m_script(script) { ++m_script.created; }
    // Logging "unload" in the destructor shows in events when the code discarded the dialog.
    ~FakeDialog() override { m_script.events << QStringLiteral("unload"); }

    void showDialog() override
    {
        m_visible = true;
        m_script.events << QStringLiteral("show");
        if (m_script.onShow)
            m_script.onShow();
        // m_button starts true, so the dialog may already be waiting at show time. That is why
        // both show and every button change check whether to answer.
        answerWhenWaiting();
    }
    void setButtonEnabled(bool enabled) override
    {
        m_button = enabled;
        m_script.events << (enabled ? QStringLiteral("button on") : QStringLiteral("button off"));
        answerWhenWaiting();
    }
    bool isDialogVisible() const override { return m_visible; }
    bool tryAgain() const override { return m_tryAgain; }

private:
    void answerWhenWaiting()
    {
        // Answers only while visible with the button enabled, at most once per wait, and only when
        // a script is set.
        if (!m_visible || !m_button || m_pending || !m_script.answer)
            return;
        m_pending = true;
        // Queued with zero delay, so the answer arrives only when the code under test returns to
        // the event loop while waiting. Tied to this dialog, the timer is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            m_script.events << QStringLiteral("user");
            m_tryAgain = m_script.answer();
            m_visible = false;
            // Hiding and emitting hidden matches what serverDialogClosing shows the real dialog
            // doing on a button click.
            Q_EMIT hidden();
        });
    }

    DialogScript &m_script;
    bool m_visible = false;
    bool m_button = true;
    bool m_pending = false;
    bool m_tryAgain = false;
};

// Stands in for the caller's window: keeps every value its "enabled" property takes.
class WindowProbe : public QObject {
public:
    WindowProbe()
    {
        // The property is set before the filter exists and changes is then cleared, so only
        // changes made by the code under test are recorded.
        setProperty("enabled", true);
        installEventFilter(this);
        changes.clear();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::DynamicPropertyChange)
            changes << property("enabled").toBool();
        // Returns false so the property change always goes through.
        return false;
    }
    bool enabled() const { return property("enabled").toBool(); }
    QList<bool> changes;
};

// A port on the loopback interface with nobody listening.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port; once closed, nothing listens there, so a
    // connection attempt there is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QString sqlServerString(quint16 port, int timeout)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;"
                          "Initial Catalog=Licserver;Data Source=127.0.0.1,%1;Connect Timeout=%2")
        .arg(port)
        .arg(timeout);
}

void removeDatabaseFiles(const QString &file)
{
    // The SQLite -wal and -shm side files go too, so no trace of the database is left.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

QStringList shadowLines()
{
    // Reads the shadow file, where settings writes are recorded one per line; with no file,
    // nothing was written.
    QFile f(ShadowFilePath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QStringList kNoDialog;
// A failed check with no scripted answer: button disabled, dialog shown, then destroyed.
const QStringList kDialogShownAndRemoved = {QStringLiteral("button off"), QStringLiteral("show"),
                                            QStringLiteral("unload")};

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void definitions_data();
    void definitions();

    void openConnectionFromSettings_data();
    void openConnectionFromSettings();

    void testConnection_data();
    void testConnection();
    void keepTryingWaitsForTheUser();
    void keepTryingWithoutDialogGivesUp();

    void guard_data();
    void guard();
    void guardReportsUnexpectedErrors_data();
    void guardReportsUnexpectedErrors();
    void guardIgnoresNestedCalls();

    void serverDialogTexts();
    void serverDialogClosing_data();
    void serverDialogClosing();
    void widgetDialogRetriesUntilConnected();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedUi> m_ui;
    DialogScript m_script;
};

void TestSession::init()
{
    // Without a ready backend init sets nothing up, not even the dialog factory.
    if (!orvane::test::testBackendReady())
        return;
    m_env = std::make_unique<TestEnv>();
    m_ui = std::make_unique<ScriptedUi>();
    // Reset so that events and counts never carry over from an earlier case.
    m_script = DialogScript{};
    setServerDialogFactory([this] { return std::make_unique<FakeDialog>(m_script); });
}

void TestSession::cleanup()
{
    // Restores the default factory for tests that run outside this fixture's cases.
    setServerDialogFactory({});
    ReporterClient::setSink({});
    m_ui.reset();
    m_env.reset();
}

// ---------------------------------------------------------------------------------------------
// Connection definitions

void TestSession::definitions_data()
{
    QTest::addColumn<QStringList>("settings"); // "Name=value"; Password is stored enciphered
    QTest::addColumn<int>("definition");
    QTest::addColumn<QString>("expected"); // {appdata} stands for the common application data

    // The two definitions differ in catalog and file name: main gives "Nextrel", lic gives
    // "Licserver".
    const int main = int(DataDefinition::SqlServer), lic = int(DataDefinition::LicServer);
    QTest::newRow("embedded, main")
        << QStringList{} << main << "Provider=SQLite;Data Source={appdata}/Nextrel Software/Data/Nextrel.db";
    QTest::newRow("embedded, application")
        << QStringList{} << lic << "Provider=SQLite;Data Source={appdata}/Nextrel Software/Data/Licserver.db";
    // A provider of only whitespace counts as embedded SQLite.
    QTest::newRow("blank provider is embedded")
        << QStringList{"Provider= "} << lic
        << "Provider=SQLite;Data Source={appdata}/Nextrel Software/Data/Licserver.db";
    QTest::newRow("own SQLite folder") << QStringList{"Provider=SQLite", "SqliteFolder=/srv/orvane"} << lic
                                       << "Provider=SQLite;Data Source=/srv/orvane/Licserver.db";
    QTest::newRow("SQL Server, application")
        << QStringList{"Provider=SQLOLEDB.1", "DataSource=db01", "UserID=orvane",
                       "Password=0B7E3A51-5C2D-4E8F-9A10-2B3C4D5E6F70"}
        << lic
        << "Provider=SQLOLEDB.1;Password=0B7E3A51-5C2D-4E8F-9A10-2B3C4D5E6F70;Persist Security Info=True;"
           "User ID=orvane;Initial Catalog=Licserver;Data Source=db01;";
    QTest::newRow("SQL Server, main")
        << QStringList{"Provider=SQLOLEDB.1", "DataSource=db01", "UserID=orvane", "Password=pw"} << main
        << "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=orvane;Initial "
           "Catalog=Nextrel;"
           "Data Source=db01;";
}

void TestSession::definitions()
{
    QFETCH(QStringList, settings);
    QFETCH(int, definition);
    QFETCH(QString, expected);

    // An unrelated value makes the shadow file exist, so a stray write would show.
    QVERIFY(DefinirValorString(kKeyOrvane, QStringLiteral("username"), QStringLiteral("ana")));
    // A cipher key must exist before EncipherText runs and before the definition deciphers the
    // password.
    QVERIFY(CreateCipherKey());
    for (const QString &s : settings) {
        const QString name = s.section(QLatin1Char('='), 0, 0);
        QString value = s.section(QLatin1Char('='), 1);
        if (name == QLatin1String("Password"))
            value = EncipherText(value).value();
        QVERIFY(DefinirValorString(kKeyDatabase, name, value));
    }

    // The placeholder becomes the test environment's application data folder.
    expected.replace(QStringLiteral("{appdata}"), m_env->appData());
    QCOMPARE(DefinitionConnectionString(DataDefinition(definition)), expected);

    // Absent values are read with a null default: nothing is recorded for them.
    const QStringList written = shadowLines().filter(QStringLiteral("Shared\\Database:"));
    // The shadow lines under Shared\Database must match the stored settings one for one, so
    // building the string wrote nothing back.
    QCOMPARE(written.size(), settings.size());
}

// ---------------------------------------------------------------------------------------------
// OpenConnection building its string from the "dt..." values

void TestSession::openConnectionFromSettings_data()
{
    QTest::addColumn<QString>("missing"); // the one value not stored, or empty

    QTest::newRow("all values") << QString();
    QTest::newRow("no dtSecurityInfo") << "dtSecurityInfo";
    QTest::newRow("no dtUser") << "dtUser";
    QTest::newRow("no dtDataSource") << "dtDataSource";
}

void TestSession::openConnectionFromSettings()
{
    QFETCH(QString, missing);

    // Values sit under kKeyVantora plus the section name that OpenConnection receives as
    // "Shared\\Teste".
    const QString key = kKeyVantora + QStringLiteral("Shared\\Teste");
    // The data source points at a closed port, so the open fails after the string is built and the
    // case can inspect cs.
    const quint16 port = closedPort();
    QVERIFY(CreateCipherKey());
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("dtSecurityInfo"), QStringLiteral("True")},
        {QStringLiteral("dtUser"), QStringLiteral("tecnico")},
        {QStringLiteral("dtPassword"), EncipherText(QStringLiteral("s3cr3t")).value()},
        {QStringLiteral("dtInitialCatalog"), QStringLiteral("Licserver")},
        {QStringLiteral("dtDataSource"), QStringLiteral("127.0.0.1,%1").arg(port)}};
    for (const auto &[name, value] : values) {
        if (name != missing)
            QVERIFY(DefinirValorString(key, name, value));
    }

    // cn starts open on a working database, so a path that gives up early can be seen by cn
    // staying open with its old string.
    TestDatabase db(*m_env);
    Connection cn;
    cn.open(db.licString());

    QString cs;
    // False in every row: the port is closed, or a required value is missing.
    QVERIFY(!OpenConnection(cn, QStringLiteral("Shared\\Teste"), cs));

    if (missing.isEmpty()) {
        // Order is security info, user, deciphered password, catalog and data source, plus a
        // Connect Timeout of 15 that no setting holds.
        QCOMPARE(cs, QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=tecnico;"
                                    "Password=s3cr3t;Initial Catalog=Licserver;Data Source=127.0.0.1,%1;"
                                    "Connect Timeout=15")
                         .arg(port));
        QCOMPARE(cn.connectionString(), cs);
        QCOMPARE(cn.state(), Connection::Closed);
    } else {
        QVERIFY(cs.isEmpty());
        QCOMPARE(cn.state(), Connection::Open);
        QCOMPARE(cn.connectionString(), db.licString());
        QVERIFY(shadowLines().filter(QLatin1Char(':') + missing + QLatin1Char('=')).isEmpty());
    }
    // No UI call in any row.
    QVERIFY(m_ui->calls.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// TestConnection

enum Scenario {
    Working,
    MissingFile,
    ClosedPort,
    DeletedWhileOpen,
    ReplacedWhileOpen,
    // The same on a PostgreSQL server.
    ServerWorking,
    ServerNoDatabase,
    ServerSessionEnded
};

void TestSession::testConnection_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("dialog");

    // Each failure row shows the dialog once and removes it without waiting, because keepTrying is
    // false. When a probe fails, the dialog is shown before the reopen, so rows where the reopen
    // succeeds still record it.
    QTest::newRow("working database") << int(Working) << true << kNoDialog;
    QTest::newRow("missing SQLite file") << int(MissingFile) << false << kDialogShownAndRemoved;
    QTest::newRow("SQL Server port closed") << int(ClosedPort) << false << kDialogShownAndRemoved;
    QTest::newRow("open, probe fails, file gone") << int(DeletedWhileOpen) << false << kDialogShownAndRemoved;
    QTest::newRow("open, probe fails, reopen works")
        << int(ReplacedWhileOpen) << true << kDialogShownAndRemoved;
    QTest::newRow("server: working database") << int(ServerWorking) << true << kNoDialog;
    QTest::newRow("server: no such database") << int(ServerNoDatabase) << false << kDialogShownAndRemoved;
    QTest::newRow("server: session ended, reopen works")
        << int(ServerSessionEnded) << true << kDialogShownAndRemoved;
}

void TestSession::testConnection()
{
    QFETCH(int, scenario);
    QFETCH(bool, result);
    QFETCH(QStringList, dialog);

    TestDatabase db(*m_env);
    QString cs = db.licString();
    Connection cn;
    std::optional<PgTestDatabase> server;
    // Server rows need PostgreSQL; requireOrSkip marks the case skipped and returns false when
    // none is configured.
    if (scenario >= ServerWorking) {
        if (!PgTestServer::requireOrSkip())
            return;
        server.emplace(QStringLiteral("session"),
                       QStringList{PgTestServer::schema(QStringLiteral("tsql.sql"))});
        // ServerNoDatabase adds "_none" to the database name, naming a database that was never
        // created.
        cs = scenario == ServerNoDatabase ? pgConnectionString(*PgTestServer::fromEnvironment(),
                                                               server->name() + QStringLiteral("_none"))
                                          : server->connectionString();
    }
    switch (scenario) {
    case ServerSessionEnded: {
        // What a server restart does to every session.
        cn.open(cs);
        // A second connection terminates cn's backend, so cn still looks open but its session is
        // gone.
        const qint64 pid = cn.execute(QStringLiteral("SELECT pg_backend_pid() AS pid"))
                               .field(QStringLiteral("pid"))
                               .toLongLong();
        Connection admin;
        admin.open(cs);
        admin.execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        break;
    }
    case MissingFile:
        removeDatabaseFiles(db.licFile());
        break;
    case ClosedPort:
        // A 3-second timeout keeps the refused attempt short.
        cs = sqlServerString(closedPort(), 3);
        break;
    case DeletedWhileOpen:
        cn.open(cs);
        removeDatabaseFiles(db.licFile());
        break;
    case ReplacedWhileOpen:
        cn.open(cs);
        removeDatabaseFiles(db.licFile());
        // Recreating the database in the same folder lets a reopen with the unchanged string
        // succeed while the old handle is stale.
        TestDatabase::create(db.folder());
        break;
    default:
        break;
    }

    WindowProbe window;
    // Starts true so rows that never show the dialog pass; onShow checks the window's state at the
    // moment the dialog appears.
    bool disabledWhileShown = true;
    m_script.onShow = [&] { disabledWhileShown = !window.enabled(); };

    const QString given = cs;
    // With keepTrying false, the dialog is shown at most once and no answer is awaited.
    QCOMPARE(TestConnection(cn, QString(), &window, cs, false), result);
    QCOMPARE(m_script.events, dialog);
    QCOMPARE(cn.state() == Connection::Open, result);
    // TestConnection must not rewrite the caller's connection string.
    QCOMPARE(cs, given);
    // In every row, the working one included, the window is disabled once and re-enabled once.
    QCOMPARE(window.changes, (QList<bool>{false, true}));
    QVERIFY(disabledWhileShown);
    if (result)
        QVERIFY(cn.errors().isEmpty());
}

void TestSession::keepTryingWaitsForTheUser()
{
    TestDatabase db(*m_env);
    db.goOffline();
    int answers = 0;
    // Every answer asks to retry; the second one brings the database back, so the third attempt
    // connects.
    m_script.answer = [&] {
        // The server comes back only after the user has been asked twice.
        if (++answers == 2)
            db.comeBack();
        return true;
    };

    Connection cn;
    QString cs = db.licString();
    // With a null window, there is nothing to disable.
    QVERIFY(TestConnection(cn, QString(), nullptr, cs, true));
    QCOMPARE(cn.state(), Connection::Open);
    QCOMPARE(m_script.created, 1);
    // One dialog is reused for every round: each failure disables the button and shows the dialog,
    // the answer re-enables it and gives "user", and success after the third show destroys it.
    QCOMPARE(m_script.events, (QStringList{"button off", "show", "button on", "user", "button off", "show",
                                           "button on", "user", "button off", "show", "unload"}));
}

void TestSession::keepTryingWithoutDialogGivesUp()
{
    // With the factory reset, keepTrying true must still give up rather than loop, and it must
    // leave the window enabled.
    setServerDialogFactory({});
    TestDatabase db(*m_env);
    db.goOffline();

    Connection cn;
    QString cs = db.licString();
    WindowProbe window;
    QVERIFY(!TestConnection(cn, QString(), &window, cs, true));
    QVERIFY(window.enabled());
}

// ---------------------------------------------------------------------------------------------
// Guard on the main definition's connection

void TestSession::guard_data()
{
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QList<bool>>("answers"); // TryAgain per dialog; the file is back after the last true
    QTest::addColumn<bool>("works");
    QTest::addColumn<int>("dialogs");

    QTest::newRow("working: no dialog") << false << QList<bool>{} << true << 0;
    QTest::newRow("lost, user retries, back") << true << QList<bool>{true} << true << 1;
    QTest::newRow("lost, user gives up") << true << QList<bool>{false} << false << 1;
    QTest::newRow("lost, two retries") << true << QList<bool>{true, true} << true << 2;
}

void TestSession::guard()
{
    QFETCH(bool, lost);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, works);
    QFETCH(int, dialogs);

    TestDatabase db(*m_env);
    Connection cn;
    // The string is stored on the connection before open() so the guard can reopen with it.
    cn.setConnectionString(db.mainString());
    cn.open();
    if (lost)
        db.goOffline();

    qsizetype asked = 0;
    m_script.answer = [&] {
        // value() gives false past the end of the list, so an unexpected extra dialog gives up
        // instead of reading out of range.
        const bool again = answers.value(asked++);
        // Only the last true answer brings the file back. With {true, true} the first retry still
        // fails, and a second dialog is created, so the guard builds a new dialog each round.
        if (again && asked == answers.size())
            db.comeBack();
        return again;
    };
    QList<QStringList> reports;
    ReporterClient::setSink([&](const QStringList &args) { reports << args; });

    QCOMPARE(GuardSqlServer(cn), works);
    QCOMPARE(m_script.created, dialogs);
    QCOMPARE(asked, qsizetype(dialogs));
    QCOMPARE(cn.state() == Connection::Open, works);
    // A lost connection that the guard handles itself raises no report.
    QVERIFY(reports.isEmpty());
    if (works)
        cn.execute(QStringLiteral("SELECT COUNT(*) AS n FROM tbRDIS_Server"));
}

void TestSession::guardReportsUnexpectedErrors_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("reported");

    QTest::newRow("ordinary error") << 5 << "Invalid procedure call" << true;
    QTest::newRow("blank description") << 5 << "  " << true;
    // The factory throws an OrvaneError with the row's number and description. A blank description
    // is still reported; the row named "connection closed" is not.
    QTest::newRow("connection closed") << 3709 << "closed" << false;
}

void TestSession::guardReportsUnexpectedErrors()
{
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(bool, reported);

    TestDatabase db(*m_env);
    Connection cn;
    cn.open(db.mainString());
    db.goOffline();
    setServerDialogFactory(
        [&]() -> std::unique_ptr<ServerDialog> { throw OrvaneError(number, description); });
    QList<QStringList> reports;
    ReporterClient::setSink([&](const QStringList &args) { reports << args; });

    QVERIFY(!GuardSqlServer(cn));
    QCOMPARE(reports.size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(reports[0].mid(2), (QStringList{"DataEnvironment", "SqlServer_WillExecute", description}));
}

void TestSession::guardIgnoresNestedCalls()
{
    TestDatabase db(*m_env);
    Connection cn;
    cn.open(db.mainString());
    db.goOffline();

    Connection other; // closed: on its own it would ask the user
    other.setConnectionString(db.mainString());
    bool nested = false;
    // While the outer guard's dialog waits, the answer calls the guard on a second, closed
    // connection. That nested call must return true and create no dialog of its own.
    m_script.answer = [&] {
        nested = GuardSqlServer(other);
        return false;
    };

    QVERIFY(!GuardSqlServer(cn));
    QVERIFY(nested);
    QCOMPARE(m_script.created, 1);
}

// ---------------------------------------------------------------------------------------------
// The dialog itself

void TestSession::serverDialogTexts()
{
    frmServerDialog dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Ligação ao Servidor de Dados (SQL)"));
    QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    auto *label1 = dlg.findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(label1);
    QCOMPARE(label1->text(), QStringLiteral("Problemas na ligação ao servidor de dados."));
    QVERIFY(label1->font().bold());
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("Label2_0"))->text(),
             QStringLiteral("Possivelmente o servidor SQL está desligado ou inacessível."));
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("Label2_1"))->text(),
             QStringLiteral("Certifique-se de que o respectivo servidor está ligado, e depois tente forçar a "
                            "ligação carregando em 'Ligar ao servidor SQL'."));
    QVERIFY(!dlg.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());
    QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("Command1"))->text(),
             QStringLiteral("&Ligar ao servidor SQL"));
    auto *command2 = dlg.findChild<QPushButton *>(QStringLiteral("Command2"));
    QCOMPARE(command2->text(), QStringLiteral("&Sair"));
    // Command2 has text but is hidden once the dialog is shown, and TryAgain starts false.
    dlg.show();
    QVERIFY(!command2->isVisible());
    QCOMPARE(dlg.property("TryAgain").toBool(), false);
}

void TestSession::serverDialogClosing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("tryAgain");
    QTest::addColumn<bool>("buttonEnabled");

    QTest::newRow("window closed") << "close" << false << true;
    QTest::newRow("Command1") << "Command1" << true << false;
    QTest::newRow("Command2") << "Command2" << false << true;
}

void TestSession::serverDialogClosing()
{
    QFETCH(QString, how);
    QFETCH(bool, tryAgain);
    QFETCH(bool, buttonEnabled);

    // Heap-allocated and watched by a QPointer, so the case can prove that closing hides the
    // dialog instead of deleting it.
    auto *dlg = new frmServerDialog;
    QPointer<frmServerDialog> alive(dlg);
    int hidden = 0;
    connect(dlg, &frmServerDialog::hidden, this, [&] { ++hidden; });
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    if (how == QLatin1String("close"))
        dlg->close();
    else
        dlg->findChild<QPushButton *>(how)->click();

    QVERIFY(alive);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(hidden, 1);
    QCOMPARE(dlg->tryAgain(), tryAgain);
    QCOMPARE(dlg->findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled(), buttonEnabled);
    // Closed again while hidden, it really closes.
    QVERIFY(dlg->close());
    delete dlg;
}

void TestSession::widgetDialogRetriesUntilConnected()
{
    // Uses the real frmServerDialog in place of the fake factory from init.
    installWidgetServerDialog();
    TestDatabase db(*m_env);
    db.goOffline();

    QStringList seen;
    QTimer user;
    // A zero-interval timer plays the user from the event loop: once a dialog is visible with
    // Command1 enabled, it brings the database back and clicks. seen must hold exactly one title.
    connect(&user, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<frmServerDialog *>(w);
            auto *button = dlg ? dlg->findChild<QPushButton *>(QStringLiteral("Command1")) : nullptr;
            if (dlg && dlg->isVisible() && button->isEnabled()) {
                seen << dlg->windowTitle();
                db.comeBack();
                button->click();
            }
        }
    });
    user.start(0);

    Connection cn;
    QString cs = db.licString();
    QVERIFY(TestConnection(cn, QString(), nullptr, cs, true));
    user.stop();
    QCOMPARE(seen, QStringList{QStringLiteral("Ligação ao Servidor de Dados (SQL)")});
    // After success no frmServerDialog remains among the top-level widgets, so the dialog was
    // destroyed.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmServerDialog *>(w));
}

QTEST_MAIN(TestSession)
#include "tst_Session.moc"
