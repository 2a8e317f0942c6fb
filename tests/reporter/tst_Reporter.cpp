/*
 * Qt Test suite for Reporter. Each test function gets a fresh TestEnv, a ScriptedUi that records
 * message boxes, and a ManualClock installed through setClock; all of these are built in init and
 * torn down in cleanup. The tests call Report and check three outcomes: whether the frmMsg dialog
 * appears, what lands in the report file, and which messages reach the scripted UI. They also
 * cover the frmCheck window opened by CheckReports, the frmSQL reconnect splashes, and the D-Bus
 * calls a splash link makes back to a client object. Windows are located by objectName among
 * visible top-level widgets, so a hidden window counts as gone.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "reporter/Reporter.h"
#include "reporter/ReporterSettings.h"
#include "reporter/frmCheck.h"
#include "reporter/frmSQL.h"
#include "tests/reporter/ReporterFixture.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

// The client object behind a reconnect splash.
class ClientWindow : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.Client")
public:
    // Names of the slots invoked over D-Bus, in arrival order; linksReachTheClient compares this
    // list with the row's expected calls.
    QStringList calls;
public Q_SLOTS:
    // Exported by ExportAllSlots; the splash's Label2 link is expected to land here, and Label3 in
    // SQLCancelConnection.
    void Minimize() { calls << QStringLiteral("Minimize"); }
    void SQLCancelConnection() { calls << QStringLiteral("SQLCancelConnection"); }
};

// Each private slot is one Qt Test function, and a slot ending in _data supplies the rows for the
// slot of the same name; every member fixture is rebuilt for each row by init and cleanup.
class TestReporter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void report_data();
    void report();
    void folderThatCannotBeMadeIsTold();
    void showIsReadThroughTheSettingsStore_data();
    void showIsReadThroughTheSettingsStore();
    void settingsWrittenByTheAdminToolAreRead_data();
    void settingsWrittenByTheAdminToolAreRead();

    void checkReports_data();
    void checkReports();

    void reconnectShowsOneWindowPerKind();
    void shutdownWithoutShowDoesNothing();
    void resultSplashClosesItself();
    void dotAnimation();
    void linksReachTheClient_data();
    void linksReachTheClient();

private:
    QList<QWidget *> visibleWindows(const QString &name) const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<Reporter> m_reporter;
};

void TestReporter::init()
{
    // The clock is installed before the Reporter exists, so no Reporter call made by a test runs
    // against the real clock.
    m_env = std::make_unique<TestEnv>();
    m_ui = std::make_unique<ScriptedUi>();
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    setClock(m_clock.get());
    m_reporter = std::make_unique<Reporter>();
}

void TestReporter::cleanup()
{
    // The Reporter goes first, while the clock and scripted UI it may use still exist. The clock
    // is unregistered before its object is replaced in the next init, so no dangling pointer stays
    // installed.
    m_reporter.reset();
    setClock(nullptr);
    m_ui.reset();
    m_env.reset();
}

// Only visible windows are counted, so a window that was closed but not yet deleted gives 0. An
// empty result is how tests assert that a window never opened.
QList<QWidget *> TestReporter::visibleWindows(const QString &name) const
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            found << w;
    return found;
}

void TestReporter::report_data()
{
    // An empty value means the Show setting is never written, which is distinct from writing "0".
    QTest::addColumn<QString>("show"); // "" leaves the value missing
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("message");

    // Expected text when the description mentions running out of memory, in any letter case; it is
    // shown instead of saving a record or opening the dialog.
    const QString restart =
        QStringLiteral("ATENÇÃO: foi detectada uma falha de memória no seu sistema.\n\r\n\r"
                       "Deve reiniciar a aplicação o mais brevemente possível.");
    // Without a dialog, the report is saved as one record; "0" behaves like a missing value, while
    // "1" or any other text opens the dialog, which the test dismisses, so nothing is saved.
    QTest::newRow("no Show: saved") << ""
                                    << "Divisão por zero" << 1 << false << "";
    QTest::newRow("Show 0: saved") << "0"
                                   << "Divisão por zero" << 1 << false << "";
    QTest::newRow("Show 1: dialog, nothing saved") << "1"
                                                   << "Divisão por zero" << 0 << true << "";
    QTest::newRow("Show other text: dialog") << "sim"
                                             << "x" << 0 << true << "";
    QTest::newRow("out of memory in capitals")
        << ""
        << "Error Number = 7 | Description = OUT OF MEMORY" << 0 << false << restart;
    // Out of memory wins even with Show set to "1": no dialog and no record, only the restart
    // message.
    QTest::newRow("out of memory beats Show") << "1"
                                              << "Out of Memory." << 0 << false << restart;
    // A lost connection ("falha na ligação", in any case, with or without accents) produces
    // nothing at all: no dialog, no record, no message.
    QTest::newRow("lost connection, accented") << "1"
                                               << "Falha na Ligação ao servidor" << 0 << false << "";
    QTest::newRow("lost connection, capitals") << ""
                                               << "ERRO: FALHA NA LIGAÇÃO" << 0 << false << "";
    QTest::newRow("lost connection, half accented") << ""
                                                    << "falha na ligacão" << 0 << false << "";
    QTest::newRow("lost connection, no accents") << ""
                                                 << "Falha na Ligacao (3)" << 0 << false << "";
}

void TestReporter::report()
{
    QFETCH(QString, show);
    QFETCH(QString, description);
    QFETCH(int, records);
    QFETCH(bool, dialog);
    QFETCH(QString, message);

    // Only non-empty rows write the setting, which keeps the "missing" case apart from "0".
    if (!show.isEmpty())
        setReporterValue(QStringLiteral("Show"), show);
    QObject watch;
    bool shown = false;
    // When frmMsg appears, Command2 closes it without sending. Report then returns, and the test
    // also sees whether the dialog showed.
    whenShown(&watch, QStringLiteral("frmMsg"), [&](QWidget *w) {
        shown = true;
        w->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    });

    m_reporter->Report(QStringLiteral("OrvaneManager"), QStringLiteral("Pedidos"),
                       QStringLiteral("frmPedido"), QStringLiteral("Command1_Click"), description);

    QCOMPARE(shown, dialog);
    QCOMPARE(visibleWindows(QStringLiteral("frmMsg")).size(), 0);
    const std::optional<QStringList> lines = reportFileLines();
    // A missing file counts as zero lines, so rows with no record expect an absent or empty file
    // alike.
    QCOMPARE(lines.value_or(QStringList()).size(), records * ReportRecord::kLineCount);
    if (records) {
        // Fields sit at fixed offsets in a record: index 2 holds the application, 6 the
        // description, 7 the time from the manual clock, cut to minutes.
        QCOMPARE(lines->at(2), QStringLiteral("OrvaneManager"));
        QCOMPARE(lines->at(6), description);
        QCOMPARE(lines->at(7), QStringLiteral("2024-03-05 14:07"));
    }
    // Message boxes appear only in out-of-memory rows, each as an Information box titled
    // Reporter::kCaption.
    QCOMPARE(m_ui->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(m_ui->calls.first().icon, MsgIcon::Information);
        QCOMPARE(m_ui->calls.first().title, Reporter::kCaption);
    }
}

void TestReporter::folderThatCannotBeMadeIsTold()
{
    // Below a file, no folder can be made.
    QFile blocker(m_env->root() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // The appdata folder is pointed below a regular file, so creating it has to fail.
    qputenv("ORVANE_COMMON_APPDATA", QFile::encodeName(m_env->root() + QStringLiteral("/file/appdata")));
    // The caller hears of it too.
    QVERIFY(m_reporter
                ->Report(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                         QStringLiteral("e"))
                .has_value());
    // Exactly one Critical box is shown, with the folder title and text below.
    QCOMPARE(m_ui->calls.size(), 1);
    QCOMPARE(m_ui->calls[0].text,
             QStringLiteral("Erro: Não foi possível criar a pasta de sistema. Contacte o Administrador."));
    QCOMPARE(m_ui->calls[0].title, QStringLiteral("Pasta de Sistema"));
    QCOMPARE(m_ui->calls[0].icon, MsgIcon::Critical);
}

void TestReporter::showIsReadThroughTheSettingsStore_data()
{
    // Each row puts Show=1 somewhere other than the plain reporter value; seeing the dialog proves
    // the value was found there.
    QTest::addColumn<bool>("viaReference");
    QTest::addColumn<bool>("inShadowOnly");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("reference followed") << true << false << true;
    // Where the settings tools write on a machine whose shadow file can be written.
    QTest::newRow("shadow entry") << false << true << true;
}

void TestReporter::showIsReadThroughTheSettingsStore()
{
    QFETCH(bool, viaReference);
    QFETCH(bool, inShadowOnly);
    QFETCH(bool, dialog);

    const QString other = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Site");
    if (viaReference) {
        // A value starting with "SREF=" names another key, which is read for Show instead; only
        // that other key holds "1".
        setReporterValue(QStringLiteral("Show"), QStringLiteral("SREF=") + other);
        WriteRegistryValue(other, QStringLiteral("Show"), QStringLiteral("1"));
    }
    if (inShadowOnly) {
        // The shadow row needs a writable shadow file; the value goes only into the shadow under
        // kKeyFaultline.
        QVERIFY(ShadowAvailable());
        QVERIFY(ShadowWrite(kKeyFaultline, QStringLiteral("Show"), QStringLiteral("1")));
    }
    QObject watch;
    bool shown = false;
    whenShown(&watch, QStringLiteral("frmMsg"), [&](QWidget *w) {
        shown = true;
        w->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    });
    m_reporter->Report(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                       QStringLiteral("e"));
    QCOMPARE(shown, dialog);
    // A report file is written only when no dialog was shown.
    QCOMPARE(reportFileLines().has_value(), !dialog);
}

void TestReporter::settingsWrittenByTheAdminToolAreRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("data");
    QTest::newRow("Server") << "Server"
                            << "relatorios.example.org";
    QTest::newRow("Port") << "Port"
                          << "2099";
    QTest::newRow("ConnectWait") << "ConnectWait"
                                 << "7";
    QTest::newRow("Show") << "Show"
                          << "1";
}

void TestReporter::settingsWrittenByTheAdminToolAreRead()
{
    QFETCH(QString, name);
    QFETCH(QString, data);
    // As the README tells an administrator to do it.
    QProcess admin;
    // Runs the admin binary as a separate process with "setting set <key> <name> <data>", waits up
    // to 30 s, and fails with its stderr on a crash or non-zero exit.
    admin.start(TestEnv::binaryPath(QStringLiteral("bin/orvane-admin")),
                {QStringLiteral("setting"), QStringLiteral("set"), kKeyFaultline, name, data});
    QVERIFY(admin.waitForFinished(30000));
    QVERIFY2(admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0,
             admin.readAllStandardError().constData());

    // Reads each value back through ReporterSettings and turns it into text for comparison.
    // ConnectWait is stored in seconds but read as waitMs: "7" gives 7000 ms, then 7000 / 1000 =
    // 7. Show becomes "1" or "0" from the boolean.
    const ServerAddress server = ReporterSettings::server();
    const QHash<QString, QString> read{
        {QStringLiteral("Server"), server.host},
        {QStringLiteral("Port"), QString::number(server.port)},
        {QStringLiteral("ConnectWait"), QString::number(server.waitMs / 1000)},
        {QStringLiteral("Show"), ReporterSettings::showDialog() ? QStringLiteral("1") : QStringLiteral("0")},
    };
    QCOMPARE(read.value(name), data);
}

void TestReporter::checkReports_data()
{
    // lineCount -1 writes no file; otherwise the first lineCount lines of two joined records are
    // written. A 7-line file opens no window, while 8 or 16 lines do.
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no file") << -1 << false;
    QTest::newRow("7 lines") << 7 << false;
    QTest::newRow("8 lines") << 8 << true;
    QTest::newRow("two records") << 16 << true;
}

void TestReporter::checkReports()
{
    QFETCH(int, lineCount);
    QFETCH(bool, opens);
    if (lineCount >= 0) {
        const QStringList lines = recordLines(QStringLiteral("A")) + recordLines(QStringLiteral("B"));
        // mid(0, lineCount) keeps only the leading lines, so the 7 row stops short of the 8 that
        // the opening rows start at.
        writeReportFile(lines.mid(0, lineCount));
    }
    m_reporter->CheckReports();
    const QList<QWidget *> windows = visibleWindows(QStringLiteral("frmCheck"));
    QCOMPARE(windows.size(), opens ? 1 : 0);
    if (opens) {
        QCOMPARE(windows[0]->windowTitle(), QStringLiteral("Melhoramento de Software"));
        // The progress bar's maximum is the file's line count: 8 or 16 in the opening rows.
        QCOMPARE(windows[0]->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->maximum(), lineCount);
        m_reporter->CheckReports(); // a second call brings the same window forward
        QCOMPARE(visibleWindows(QStringLiteral("frmCheck")).size(), 1);
    }
}

void TestReporter::reconnectShowsOneWindowPerKind()
{
    // Repeated SQLReconnectShow calls reuse one frmSQL, while SQLReconnectShowBad keeps its own
    // frmSQLBad window, so each name is counted once.
    m_reporter->SQLReconnectShow();
    m_reporter->SQLReconnectShow();
    m_reporter->SQLReconnectShowBad();
    QCOMPARE(visibleWindows(QStringLiteral("frmSQL")).size(), 1);
    QCOMPARE(visibleWindows(QStringLiteral("frmSQLBad")).size(), 1);
    QWidget *splash = visibleWindows(QStringLiteral("frmSQL")).first();
    QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(splash->windowTitle(), QStringLiteral("SQL Server Connection"));

    m_reporter->SQLReconnectShutdown();
    // Closing may happen later in the event loop, so the count is polled with QTRY rather than
    // checked once.
    QTRY_COMPARE(visibleWindows(QStringLiteral("frmSQL")).size(), 0);
    // The closed window gave its place up: a later reconnect shows it again.
    m_reporter->SQLReconnectShow();
    // After shutdown, a new show creates a visible frmSQL again rather than finding the closed
    // one.
    QCOMPARE(visibleWindows(QStringLiteral("frmSQL")).size(), 1);
}

void TestReporter::shutdownWithoutShowDoesNothing()
{
    // Shutdown with no splash shown must neither fail nor leave a window.
    m_reporter->SQLReconnectShutdown();
    QCOMPARE(visibleWindows(QStringLiteral("frmSQL")).size(), 0);
}

void TestReporter::resultSplashClosesItself()
{
    // The OK splash shows "Ligado" and hides itself; QTRY_COMPARE_WITH_TIMEOUT polls for up to
    // 10000 ms for that.
    m_reporter->SQLReconnectShowOK();
    QList<QWidget *> ok = visibleWindows(QStringLiteral("frmSQLOK"));
    QCOMPARE(ok.size(), 1);
    QCOMPARE(ok[0]->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Ligado"));
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("frmSQLOK")).size(), 0, 10000);
}

void TestReporter::dotAnimation()
{
    // animate is driven by hand, so no timer is involved. Each call adds one dot up to four, the
    // fourth stays for one extra call, then the caption starts again bare. In the list, calls 5
    // and 6 both show four dots and call 7 shows none.
    frmSQL w;
    auto *label = w.findChild<QLabel *>(QStringLiteral("Label1"));
    const QStringList expected = {"A tentar ligar",    "A tentar ligar.",    "A tentar ligar..",
                                  "A tentar ligar...", "A tentar ligar....", "A tentar ligar....",
                                  "A tentar ligar",    "A tentar ligar."};
    for (const QString &caption : expected) {
        w.animate();
        QCOMPARE(label->text(), caption);
    }
}

void TestReporter::linksReachTheClient_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QStringList>("calls");
    // Label2 should call Minimize and Label3 SQLCancelConnection; with an empty ParentObject no
    // D-Bus call may happen.
    QTest::newRow("Minimizar") << "Label2" << true << QStringList{"Minimize"};
    QTest::newRow("Cancelar") << "Label3" << true << QStringList{"SQLCancelConnection"};
    QTest::newRow("Cancelar without a parent") << "Label3" << false << QStringList{};
}

void TestReporter::linksReachTheClient()
{
    QFETCH(QString, link);
    QFETCH(bool, withParent);
    QFETCH(QStringList, calls);

    // A second session-bus connection named "client" exports ClientWindow at /Main. Its unique
    // name (baseService) and that path make the ParentObject the splash calls back.
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    QVERIFY(client.isConnected());
    ClientWindow window;
    QVERIFY(client.registerObject(QStringLiteral("/Main"), &window, QDBusConnection::ExportAllSlots));

    m_reporter->SQLReconnectShow(withParent ? ParentObject(client.baseService(), QStringLiteral("/Main"))
                                            : ParentObject());
    QWidget *splash = visibleWindows(QStringLiteral("frmSQL")).value(0);
    QVERIFY(splash);
    QTest::mouseClick(splash->findChild<QLabel *>(link), Qt::LeftButton);
    // The splash minimizes itself on either link, with or without a parent.
    QTRY_VERIFY(splash->isMinimized());
    if (!calls.isEmpty())
        QTRY_COMPARE(window.calls, calls);
    // After the expected calls arrive, a 100 ms wait followed by a fresh comparison catches late
    // or duplicated calls. In the no-parent row, it is the only check that nothing arrives.
    QTest::qWait(100);
    QCOMPARE(window.calls, calls);
    // Still there until the client shuts it down.
    QVERIFY(splash->isVisible());

    // Unregistering and disconnecting frees the "client" connection name and /Main for the next
    // row.
    client.unregisterObject(QStringLiteral("/Main"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

QTEST_MAIN(TestReporter)
#include "tst_Reporter.moc"
