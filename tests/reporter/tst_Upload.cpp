/*
 * Qt Test suite for sending error reports. It covers a single report sent from frmMsg through its
 * frmEnviar window, and a batch sent from the saved report file through frmCheck. The peers are a
 * Collector that records messages and connections, a QTcpServer that stops accepting, a closed
 * port, and DeafPort, whose full accept queue leaves a connect unanswered. Modal dialogs are
 * driven by timers that poll visible top-level windows by objectName and click buttons. Batch
 * tests advance the ManualClock from the collector's onMessage hook, which the batch needs before
 * it sends the next report. Each test gets a fresh TestEnv, ScriptedUi and ManualClock; cleanup
 * drops any frmCheck first.
 */
#include "foundation/platform/Platform.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "reporter/frmCheck.h"
#include "reporter/frmMsg.h"
#include "tests/reporter/ReporterFixture.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Texts the scripted UI is expected to show: a single report sent or not sent, a batch sent, and a
// batch with no reachable server.
const QString kSent =
    QStringLiteral("O Relatório de Erros foi enviado com sucesso! Obrigado pela sua colaboração.");
const QString kNotSent = QStringLiteral(
    "Não foi possível ligar ao servidor, tente novamente. Desde já agradecemos sua colaboração.");
const QString kBatchSent =
    QStringLiteral("Todas as informações foram enviadas com sucesso! Obrigado pela sua colaboração.");
const QString kBatchNoServer =
    QStringLiteral("Não foi possível estabelecer ligação para enviar os dados, tente mais tarde. Obrigado");

// A loopback port whose accept queue is full, so a new connect is never answered.
class DeafPort {
public:
    // Binding to port 0 makes the system choose a free loopback port, and getsockname reads back
    // which one. The listener uses backlog 0 and never calls accept, so connections only pile up.
    DeafPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), len);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Non-blocking sockets let the constructor return without waiting on connects that will
        // never finish, so the report's own connect then goes unanswered.
        for (int i = 0; i < 4; ++i) { // fill the queue; the later ones just hang
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
            m_fillers << s;
        }
    }
    // The filler sockets are closed before the listener.
    ~DeafPort()
    {
        for (int s : m_fillers)
            ::close(s);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    // Listening socket, the port it was given, and the filler sockets that hold its queue full.
    int m_listener = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

} // namespace

// Fixtures mirror TestReporter; m_check holds the frmCheck opened by openCheck so that cleanup can
// destroy it.
class TestUpload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void detailsText();
    void dialogSends_data();
    void dialogSends();
    void dialogRetriesAfterFailure();

    void savedReportsGoOneByOneOnOneConnection();
    void cancelKeepsTheReportsNotSent();
    void fileThatCannotBeUpdatedIsTold();
    void batchWithoutServerKeepsTheFile_data();
    void batchWithoutServerKeepsTheFile();
    void batchWithoutFileIsTold();
    void choiceOnClosing_data();
    void choiceOnClosing();

private:
    frmCheck *openCheck();
    QPushButton *button(QWidget *w, const char *name) const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<frmCheck> m_check;
    // Starting time for the ManualClock; with seconds included, it is what a single report sends
    // as its first field.
    const QDateTime kStart = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
};

void TestUpload::init()
{
    m_env = std::make_unique<TestEnv>();
    m_ui = std::make_unique<ScriptedUi>();
    m_clock = std::make_unique<ManualClock>(kStart);
    setClock(m_clock.get());
}

void TestUpload::cleanup()
{
    // The frmCheck goes first, while the clock and scripted UI it may use still exist; the clock
    // is unregistered before its object is replaced.
    m_check.reset();
    setClock(nullptr);
    m_ui.reset();
    m_env.reset();
}

QPushButton *TestUpload::button(QWidget *w, const char *name) const
{
    // Finds a button by objectName and returns null if there is none.
    return w->findChild<QPushButton *>(QLatin1String(name));
}

frmCheck *TestUpload::openCheck()
{
    // Opens frmCheck over the standard report file, as CheckReports would, but under the test's
    // ownership.
    m_check = std::make_unique<frmCheck>(ReportFile::standard());
    // Without this, closing the window would delete it while m_check still owns it, giving a
    // double delete in cleanup.
    m_check->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
    // The line count comes from the file as it is now, 0 when there is no file;
    // batchWithoutFileIsTold depends on it being taken before the file is removed.
    m_check->setLineCount(int(reportFileLines().value_or(QStringList()).size()));
    m_check->show();
    return m_check.get();
}

void TestUpload::detailsText()
{
    frmMsg dialog;
    dialog.pApplication = QStringLiteral("OrvaneManager");
    dialog.pModule = QStringLiteral("Pedidos");
    dialog.pClass = QStringLiteral("frmPedido");
    dialog.pProcedure = QStringLiteral("Command1_Click");
    dialog.pDescription = QStringLiteral("Divisão por zero");
    // The date is passed in, not read from the clock, and only the date part appears.
    QCOMPARE(dialog.detailsText(QDate(2024, 3, 5)), QStringLiteral("Relatório de erros para a Vantora:\n\n"
                                                                   "Application: OrvaneManager\n"
                                                                   "Module DLL:  Pedidos\n"
                                                                   "Class Name:  frmPedido\n"
                                                                   "Procedure:   Command1_Click\n"
                                                                   "Description: Divisão por zero\n"
                                                                   "Reporting date: 2024-03-05"));
}

void TestUpload::dialogSends_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("sent");
    // A connection that completes counts as sent even if the peer never reads, while a refused
    // port or an unanswered connect counts as not sent.
    QTest::newRow("collector") << "collector" << true;
    QTest::newRow("server that never reads") << "never reads" << true;
    QTest::newRow("no server") << "none" << false;
    QTest::newRow("no answer within the wait") << "deaf" << false;
}

void TestUpload::dialogSends()
{
    QFETCH(QString, peer);
    QFETCH(bool, sent);

    // All three peers are constructed, but only the one matching the row listens.
    Collector collector;
    QTcpServer silent;
    std::unique_ptr<DeafPort> deaf;
    if (peer == QLatin1String("collector")) {
        QVERIFY(collector.listen());
        pointReporterAt(collector.port());
    } else if (peer == QLatin1String("never reads")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The kernel completes the handshake and takes the bytes, but the server never hands out
        // the socket, so nothing is read.
        silent.pauseAccepting(); // the system completes the connection; nobody reads it
        pointReporterAt(silent.serverPort());
    } else if (peer == QLatin1String("none")) {
        pointReporterAt(closedPort());
    } else {
        deaf = std::make_unique<DeafPort>();
        // Only this row passes the second argument, because its expected failure is a connect left
        // unanswered within the wait.
        pointReporterAt(deaf->port(), 1);
    }

    QObject ctx;
    // Pressing Command1 on frmMsg opens frmEnviar, which starts sending from Timer1.
    pressWhenReady(&ctx, QStringLiteral("frmMsg"), QStringLiteral("Command1"));
    // Start sending now rather than after the three seconds.
    whenShown(&ctx, QStringLiteral("frmEnviar"),
              [](QWidget *w) { w->findChild<QTimer *>(QStringLiteral("Timer1"))->start(0); });
    QString label2;
    bool retryShown = false;
    // exec below blocks this function, so the test acts through a timer polling every 20 ms. Once
    // frmEnviar's Command1 is enabled, the attempt is over: the timer records Label2 and whether
    // Command2 (retry) is visible, then closes.
    auto *closer = new QTimer(&ctx);
    connect(closer, &QTimer::timeout, &ctx, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmEnviar") && w->isVisible() &&
                button(w, "Command1")->isEnabled()) {
                label2 = w->findChild<QLabel *>(QStringLiteral("Label2"))->text();
                retryShown = button(w, "Command2")->isVisible();
                closer->stop();
                button(w, "Command1")->click(); // "Fechar"
                // Unsent: the dialog stays open; leave it without sending.
                if (!sent)
                    pressWhenReady(&ctx, QStringLiteral("frmMsg"), QStringLiteral("Command2"));
            }
        }
    });
    closer->start(20);

    frmMsg dialog;
    dialog.pApplication = QStringLiteral("OrvaneManager");
    dialog.pModule = QStringLiteral("Pedidos");
    dialog.pClass = QStringLiteral("frmPedido");
    dialog.pProcedure = QStringLiteral("Command1_Click");
    // The CRLF inside the description is expected to reach the collector unchanged.
    dialog.pDescription = QStringLiteral("Divisão\r\npor zero");
    // exec returns Accepted only when the report was sent; otherwise the dialog is dismissed
    // through Command2.
    const int result = dialog.exec();

    QCOMPARE(result, int(sent ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(m_ui->messages(), QStringList{sent ? kSent : kNotSent});
    QCOMPARE(m_ui->calls[0].title, QStringLiteral("Relatório de Erros"));
    QCOMPARE(label2, sent ? QStringLiteral("Relatório enviado com sucesso.")
                          : QStringLiteral("O Relatório não foi enviado. Tente novamente."));
    QCOMPARE(retryShown, !sent);
    if (peer == QLatin1String("collector")) {
        QTRY_COMPARE(collector.messages.size(), 1);
        // Time with seconds; the description goes as it is, line break included.
        QCOMPARE(collector.messages[0].fields,
                 (QStringList{"2024-03-05 14:07:09", SessionUserName(), "OrvaneManager", "Pedidos",
                              "frmPedido", "Command1_Click", "Divisão\r\npor zero"}));
    }
}

void TestUpload::dialogRetriesAfterFailure()
{
    // The port is closed at first, so the first attempt is refused; the collector starts listening
    // on this same port before the retry.
    const quint16 port = closedPort();
    pointReporterAt(port);
    Collector collector;
    QObject ctx;
    // Queued: a click opens a modal window, and this timer must keep ticking meanwhile.
    const auto click = [](QPushButton *b) {
        QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
    };
    // Driver steps: 0 sends from frmMsg; 1 starts Timer1 at once; 2 closes the failed frmEnviar; 3
    // starts the collector and sends again; 4 presses Reenviar; 5 closes after the second message.
    // Each step sets the next state before clicking, so a later tick cannot repeat it.
    int step = 0;
    bool retryVisibleOnReturn = false;
    auto *driver = new QTimer(&ctx);
    connect(driver, &QTimer::timeout, &ctx, [&] {
        QWidget *msg = nullptr, *enviar = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == QLatin1String("frmMsg"))
                msg = w;
            if (w->isVisible() && w->objectName() == QLatin1String("frmEnviar"))
                enviar = w;
        }
        if (step == 0 && msg && !enviar) {
            step = 1;
            click(button(msg, "Command1"));
        } else if (step == 1 && enviar) {
            enviar->findChild<QTimer *>(QStringLiteral("Timer1"))->start(0);
            step = 2;
        } else if (step == 2 && enviar && button(enviar, "Command1")->isEnabled()) {
            step = 3;
            click(button(enviar, "Command1")); // failed: close and try again later
        } else if (step == 3 && msg && !enviar && button(msg, "Command1")->isEnabled()) {
            step = 4;
            QVERIFY(collector.listen(port));
            click(button(msg, "Command1"));
        } else if (step == 4 && enviar) {
            // Shown as it was left: no new automatic start, "Reenviar" offered.
            retryVisibleOnReturn = button(enviar, "Command2")->isVisible();
            step = 5;
            click(button(enviar, "Command2"));
        } else if (step == 5 && enviar && m_ui->messages().size() == 2) {
            step = 6;
            click(button(enviar, "Command1"));
        }
    });
    driver->start(20);

    frmMsg dialog;
    dialog.pDescription = QStringLiteral("boom");
    // The dialog is accepted only because the retried send succeeded.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(retryVisibleOnReturn);
    QCOMPARE(m_ui->messages(), (QStringList{kNotSent, kSent}));
    // The collector must end with one message, so the reopened window sent only on Reenviar; the
    // 50 ms wait catches a late duplicate.
    QTRY_COMPARE(collector.messages.size(), 1);
    QTest::qWait(50);
    QCOMPARE(collector.messages.size(), 1);
}

void TestUpload::savedReportsGoOneByOneOnOneConnection()
{
    // Each saved record carries its own time, cut to minutes, and that is what gets sent, not the
    // clock's time.
    writeReportFile(recordLines(QStringLiteral("A"), QStringLiteral("2024-01-02 10:11")) +
                    recordLines(QStringLiteral("B"), QStringLiteral("2024-01-03 08:00")));
    Collector collector;
    QVERIFY(collector.listen());
    pointReporterAt(collector.port());
    // The clock moves only when the test moves it; the second report must wait for it.
    int seenBeforeSpacing = -1;
    // Field 2 holds the application name. After App A, the clock moves 1 s, and 200 ms later the
    // count is taken before another second is added; B must not have gone out in between. Other
    // messages move the clock 2 s.
    collector.onMessage = [&](const Collector::Message &m) {
        if (m.fields.value(2) != QLatin1String("App A"))
            return m_clock->advanceSecs(2);
        m_clock->advanceSecs(1); // not yet "more than 1.2 s" in whole seconds
        QTimer::singleShot(200, &collector, [&] {
            seenBeforeSpacing = int(collector.messages.size());
            m_clock->advanceSecs(1);
        });
    };
    frmCheck *w = openCheck();
    QSignalSpy ended(w, &frmCheck::endRequested);
    QSignalSpy sending(w, &frmCheck::sendingChanged);

    // The click returns only after the batch ends, so seenBeforeSpacing is already set on the next
    // line.
    button(w, "Command1")->click();

    QCOMPARE(seenBeforeSpacing, 1);
    QTRY_COMPARE(collector.messages.size(), 2);
    // Both records go over a single connection.
    QCOMPARE(collector.connections, 1);
    QCOMPARE(collector.messages[0].fields, (QStringList{"2024-01-02 10:11", SessionUserName(), "App A",
                                                        "Mod A", "frmA", "ProcA", "Falhou A"}));
    QCOMPARE(collector.messages[1].fields.value(0), QStringLiteral("2024-01-03 08:00"));
    // Once every record is sent, the report file is removed.
    QVERIFY(!QFile::exists(reportFilePath()));
    QCOMPARE(m_ui->messages(), QStringList{kBatchSent});
    QCOMPARE(m_ui->calls[0].title, QStringLiteral("Melhoramento de Software"));
    // The bar ends at 16, the number of lines sent for two records.
    QCOMPARE(w->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value(), 16);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(sending.size(), 2); // on, then off before the end
    // When the batch ends, the window is hidden and endRequested fires once.
    QVERIFY(!w->isVisible());
}

void TestUpload::cancelKeepsTheReportsNotSent()
{
    // Three records; cancelling during the first should keep B and C.
    const QStringList all = recordLines(QStringLiteral("A")) + recordLines(QStringLiteral("B")) +
                            recordLines(QStringLiteral("C"));
    writeReportFile(all);
    Collector collector;
    QVERIFY(collector.listen());
    pointReporterAt(collector.port());
    frmCheck *w = openCheck();
    QString captionWhileSending;
    // Cancel is clicked while App A is being received; the caption is read first to check it says
    // "&Cancelar" during sending.
    collector.onMessage = [&](const Collector::Message &m) {
        if (m.fields.value(2) == QLatin1String("App A")) {
            captionWhileSending = button(w, "Command2")->text();
            button(w, "Command2")->click(); // "&Cancelar", taken before the next line
        }
        m_clock->advanceSecs(2);
    };
    QSignalSpy ended(w, &frmCheck::endRequested);

    button(w, "Command1")->click();

    QCOMPARE(captionWhileSending, QStringLiteral("&Cancelar"));
    QCOMPARE(collector.messages.size(), 1);
    // Only the sent record is dropped: all.mid(8) skips the first record's 8 lines and leaves the
    // 16 lines of B and C. No .tmp file may be left in the folder.
    QCOMPARE(reportFileLines().value(), all.mid(8));
    QCOMPARE(QDir(ReportFile::standard().folder()).entryList({QStringLiteral("*.tmp")}, QDir::Files),
             QStringList());
    // After a cancel, the buttons return to their idle state, endRequested does not fire, and no
    // message is shown.
    QCOMPARE(button(w, "Command2")->text(), QStringLiteral("Não enviar"));
    QVERIFY(button(w, "Command1")->isEnabled());
    QCOMPARE(ended.size(), 0);
    QVERIFY(m_ui->messages().isEmpty());

    // Sending again takes up the rest only.
    collector.onMessage = [&](const Collector::Message &) { m_clock->advanceSecs(2); };
    // A second send starts a new connection (2 in total) and sends only B and C; then the file is
    // removed and the batch ends.
    button(w, "Command1")->click();
    QTRY_COMPARE(collector.messages.size(), 3);
    QCOMPARE(collector.messages[1].fields.value(2), QStringLiteral("App B"));
    QCOMPARE(collector.messages[2].fields.value(2), QStringLiteral("App C"));
    QCOMPARE(collector.connections, 2);
    QVERIFY(!QFile::exists(reportFilePath()));
    QCOMPARE(ended.size(), 1);
}

void TestUpload::fileThatCannotBeUpdatedIsTold()
{
    const QStringList all = recordLines(QStringLiteral("A")) + recordLines(QStringLiteral("B"));
    writeReportFile(all);
    Collector collector;
    QVERIFY(collector.listen());
    pointReporterAt(collector.port());
    frmCheck *w = openCheck();
    // Cancelled after the first report, on a disk where nothing more than a few bytes fits.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // After the first message, cancel is clicked and RLIMIT_FSIZE drops to 16 bytes, so rewriting
    // the file without the sent record cannot succeed.
    collector.onMessage = [&](const Collector::Message &) {
        button(w, "Command2")->click();
        const rlimit small{16, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        m_clock->advanceSecs(2);
    };

    // The old limit is restored right after the batch returns, before any check writes a file.
    button(w, "Command1")->click();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    QCOMPARE(collector.messages.size(), 1);
    // The file keeps all lines, including the record already sent, and one message tells the user
    // it could not be updated.
    QCOMPARE(reportFileLines().value(), all);
    QCOMPARE(m_ui->messages().size(), 1);
    QVERIFY2(
        m_ui->messages()[0].startsWith(QStringLiteral("Não foi possível atualizar o ficheiro de relatórios")),
        qPrintable(m_ui->messages()[0]));
    QCOMPARE(m_ui->calls[0].title, QStringLiteral("Melhoramento de Software"));
}

void TestUpload::batchWithoutServerKeepsTheFile_data()
{
    // Both a refused connection and an unanswered one are expected to end the same way.
    QTest::addColumn<bool>("deaf");
    QTest::newRow("refused") << false;
    QTest::newRow("no answer within the wait") << true;
}

void TestUpload::batchWithoutServerKeepsTheFile()
{
    QFETCH(bool, deaf);
    const QStringList lines = recordLines(QStringLiteral("A"));
    writeReportFile(lines);
    std::unique_ptr<DeafPort> deafPort;
    if (deaf) {
        deafPort = std::make_unique<DeafPort>();
        pointReporterAt(deafPort->port(), 1);
    } else {
        pointReporterAt(closedPort());
    }
    frmCheck *w = openCheck();
    QSignalSpy sending(w, &frmCheck::sendingChanged);

    button(w, "Command1")->click();

    // With no server, the whole file stays, kBatchNoServer is shown, and the window goes back to
    // idle after exactly one on and one off of sendingChanged.
    QCOMPARE(m_ui->messages(), QStringList{kBatchNoServer});
    QCOMPARE(reportFileLines().value(), lines);
    QCOMPARE(button(w, "Command2")->text(), QStringLiteral("Não enviar"));
    QVERIFY(button(w, "Command1")->isEnabled());
    QCOMPARE(sending.size(), 2);
    QVERIFY(!w->isSending());
}

void TestUpload::batchWithoutFileIsTold()
{
    writeReportFile(recordLines(QStringLiteral("A")));
    frmCheck *w = openCheck();
    // The file is removed after the window has taken its line count, so the send finds no file;
    // the user is told, and Command1 stays enabled.
    QFile::remove(reportFilePath());
    button(w, "Command1")->click();
    QCOMPARE(m_ui->messages(), QStringList{QStringLiteral("Não é possível enviar as informações.")});
    QCOMPARE(m_ui->calls[0].title, QStringLiteral("Melhoramento de Software"));
    QVERIFY(button(w, "Command1")->isEnabled());
}

void TestUpload::choiceOnClosing_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("kept");
    // Option1 keeps the file for a later send; Option2 deletes it.
    QTest::newRow("keep and send later") << "Option1" << true;
    QTest::newRow("neither keep nor send") << "Option2" << false;
}

void TestUpload::choiceOnClosing()
{
    QFETCH(QString, option);
    QFETCH(bool, kept);
    writeReportFile(recordLines(QStringLiteral("A")));
    frmCheck *w = openCheck();
    QSignalSpy ended(w, &frmCheck::endRequested);

    // Command2 shows FrameChoice, hides Command1 and relabels itself "&Fechar"; clicking it again
    // applies the chosen option and ends the window.
    button(w, "Command2")->click(); // "Não enviar"
    QVERIFY(w->findChild<QWidget *>(QStringLiteral("FrameChoice"))->isVisible());
    QVERIFY(!button(w, "Command1")->isVisible());
    QCOMPARE(button(w, "Command2")->text(), QStringLiteral("&Fechar"));
    w->findChild<QRadioButton *>(option)->click();
    button(w, "Command2")->click(); // "&Fechar"

    QCOMPARE(QFile::exists(reportFilePath()), kept);
    QCOMPARE(ended.size(), 1);
    QVERIFY(!w->isVisible());
}

QTEST_MAIN(TestUpload)
#include "tst_Upload.moc"
