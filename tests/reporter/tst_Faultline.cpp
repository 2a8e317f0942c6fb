/*
 * Drives the Faultline reporter over D-Bus and checks the report file, the windows it shows and
 * what it sends to a collector. Most cases start the test build with the hook options --log,
 * --answers and --idle-ms on a PrivateBus of their own, then read the hook log for message, show,
 * hide and click lines. The check-reports cases run the same binary as a separate process while
 * this thread keeps its event loop going. init gives each case a fresh TestEnv and a Show value of
 * 0, and cleanup detaches any tmpfs the full-disk case mounted before the environment goes.
 * wholeRecords is the common check that a report file holds nothing but whole records.
 */
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/errors/ReporterClient.h"
#include "reporter/ReportFile.h"
#include "tests/reporter/PrivateBus.h"
#include "tests/reporter/ReporterFixture.h"
#include "tests/support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The descriptions of the file's records, or nullopt when a record is not whole.
std::optional<QStringList> wholeRecords(const QStringList &lines)
{
    // A line count that is not a multiple of the record size means a record was cut; each record
    // must start with an empty line followed by the marker, and its seventh line is the
    // description.
    if (lines.size() % ReportRecord::kLineCount != 0)
        return std::nullopt;
    QStringList descriptions;
    for (qsizetype i = 0; i < lines.size(); i += ReportRecord::kLineCount) {
        if (!lines.at(i).isEmpty() || lines.at(i + 1) != ReportRecord::kMarker)
            return std::nullopt;
        descriptions << lines.at(i + 6);
    }
    return descriptions;
}

// The arguments of a Report call; only the fifth, the description, varies between tests, and it is
// what wholeRecords reads back.
QVariantList reportArgs(const QString &description)
{
    return {QStringLiteral("OrvaneManager"), QStringLiteral("Pedidos"), QStringLiteral("frmPedido"),
            QStringLiteral("Command1_Click"), description};
}

} // namespace

// Faultline as OrvaneManager meets it: a process started by a bus from a service file.
// The shipped program has no test hooks, so most cases start the test build of it on a
// bus of their own, which also lets two reporters share one folder.
class TestFaultline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shippedProgramFromTheServiceFile();
    void showOpensTheDialogInstead();
    void concurrentReportsWaitTheirTurn();
    void reconnectWindows();
    void checkReportsFromAShell_data();
    void checkReportsFromAShell();

    void twoReportersShareOneFolder();
    void batchKeepsReportsAppendedMeanwhile();
    void brokenUploadLeavesWholeRecords();
    void cutRecordsCostNoWholeReport_data();
    void cutRecordsCostNoWholeReport();
    void firstReportOnANewAccount_data();
    void firstReportOnANewAccount();
    void fullDiskKeepsTheFileAndAnswersWithAnError();
    void callAtTheIdleDeadlineIsServed();

private:
    QStringList log(const QString &path = {}) const;
    QStringList windowEvents() const; // "show\tfrmMsg" lines and their "hide" partners
    QStringList hookedCommand(const QString &answers = {}, int idleMs = 0, const QString &log = {}) const;
    std::unique_ptr<PrivateBus> startBus(const QStringList &command, std::function<void()> childSetup = {});
    // Runs "--check-reports" of the test build to its end, letting this thread's events run.
    int checkReports(const QString &answers, const QProcessEnvironment &env, int timeoutMs = 60000);
    // Starts the collector tool on a free loopback port, appending what it receives to `out`,
    // and points the reporter at it.
    bool startCollector(QProcess &collector, const QString &out);

    std::unique_ptr<TestEnv> m_env;
    QString m_log;
    // The folder a tmpfs was mounted on by the full-disk case, so cleanup can detach it.
    QString m_mounted;
    // Numbers the bus folders so several buses in one case do not collide.
    int m_buses = 0;
};

void TestFaultline::initTestCase()
{
    // Registered so a QMap<QString, QString> can be sent as the dictionary argument of
    // UpdateActivationEnvironment.
    qDBusRegisterMetaType<QMap<QString, QString>>();
}

void TestFaultline::init()
{
    m_env = std::make_unique<TestEnv>();
    m_log = m_env->root() + QStringLiteral("/faultline.log");
    // Each case starts with Show at 0; the cases that test the dialog set it to 1 themselves.
    setReporterValue(QStringLiteral("Show"), QStringLiteral("0"));
}

void TestFaultline::cleanup()
{
    // MNT_DETACH unmounts lazily, so the tmpfs goes even while files on it are open, before
    // TestEnv removes the folder.
    if (!m_mounted.isEmpty())
        ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    m_mounted.clear();
    m_env.reset();
}

QStringList TestFaultline::log(const QString &path) const
{
    QFile f(path.isEmpty() ? m_log : path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Empty lines are skipped, and a missing log gives an empty list rather than a failure.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestFaultline::windowEvents() const
{
    QStringList out;
    for (const QString &line : log())
        if (line.startsWith(QLatin1String("show\t")) || line.startsWith(QLatin1String("hide\t")))
            out << line;
    return out;
}

QStringList TestFaultline::hookedCommand(const QString &answers, int idleMs, const QString &logPath) const
{
    // The test build with hooks; its log defaults to this case's log file.
    QStringList command{TestEnv::binaryPath(QStringLiteral("tests/faultline-under-test")),
                        QStringLiteral("--log"), logPath.isEmpty() ? m_log : logPath};
    if (!answers.isEmpty())
        command << QStringLiteral("--answers") << answers;
    if (idleMs > 0)
        command << QStringLiteral("--idle-ms") << QString::number(idleMs);
    return command;
}

std::unique_ptr<PrivateBus> TestFaultline::startBus(const QStringList &command,
                                                    std::function<void()> childSetup)
{
    auto bus = std::make_unique<PrivateBus>(
        m_env->root() + QStringLiteral("/bus") + QString::number(++m_buses), command);
    // Handed to the bus as given; the full-disk case uses it to set a file size limit.
    bus->childSetup = std::move(childSetup);
    if (!bus->start())
        return nullptr;
    return bus;
}

int TestFaultline::checkReports(const QString &answers, const QProcessEnvironment &env, int timeoutMs)
{
    QProcess faultline;
    faultline.setProcessEnvironment(env);
    QStringList args = hookedCommand(answers);
    // The first element is the program; the rest become its arguments, with --check-reports added.
    const QString program = args.takeFirst();
    faultline.start(program, args << QStringLiteral("--check-reports"));
    if (!faultline.waitForStarted())
        return -1;
    QElapsedTimer waited;
    waited.start();
    // Polls with qWait instead of waitForFinished so this thread's events keep running, which the
    // in-process Collector and the D-Bus watchers of the batch case need.
    while (faultline.state() != QProcess::NotRunning && !waited.hasExpired(timeoutMs))
        QTest::qWait(50);
    // A process still running at the deadline is killed and counted as -1, as is one that crashed.
    if (faultline.state() != QProcess::NotRunning) {
        faultline.kill();
        faultline.waitForFinished();
        return -1;
    }
    return faultline.exitStatus() == QProcess::NormalExit ? faultline.exitCode() : -1;
}

bool TestFaultline::startCollector(QProcess &collector, const QString &out)
{
    collector.setReadChannel(QProcess::StandardError);
    collector.start(TestEnv::binaryPath(QStringLiteral("bin/report-collector")),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), out});
    if (!collector.waitForStarted() || !collector.waitForReadyRead(10000))
        return false;
    const QByteArray ready = collector.readLine().trimmed();
    if (!ready.startsWith("listening on "))
        return false;
    // The same readiness handshake as the collector test: the port after "listening on " is passed
    // to pointReporterAt.
    pointReporterAt(quint16(ready.mid(13).toUInt()));
    return true;
}

void TestFaultline::shippedProgramFromTheServiceFile()
{
    // What the session bus hands to the programs it starts: this test's folders.
    QMap<QString, QString> activation;
    // These variables go into the session bus's activation environment so the reporter it starts
    // uses this test's folders.
    for (const char *name :
         {"ORVANE_REGISTRY", "ORVANE_COMMON_APPDATA", "ORVANE_DESKTOP", "ORVANE_PROGRAM_FILES"})
        activation.insert(QLatin1String(name), qEnvironmentVariable(name));
    QDBusInterface dbus(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus"));
    const QDBusMessage updated =
        dbus.call(QStringLiteral("UpdateActivationEnvironment"), QVariant::fromValue(activation));
    QVERIFY2(updated.type() == QDBusMessage::ReplyMessage, qPrintable(updated.errorMessage()));
    const QString service = QString::fromLatin1(ReporterClient::kService);
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // The service must be activatable and its report folder must not exist yet, so the file read
    // later was made by this report.
    QVERIFY(bus->activatableServiceNames().value().contains(service));
    QVERIFY(!QDir(m_env->appData() + QStringLiteral("/Deri07")).exists());

    guarded({QStringLiteral("frmPedido"), QStringLiteral("Command1_Click")},
            [] { throw OrvaneError(11, QStringLiteral("Divisão por zero")); });

    // Served by the program the bus started from the build tree.
    const qint64 pid = bus->servicePid(service).value();
    QVERIFY(pid > 0);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(),
             QFileInfo(TestEnv::binaryPath(QStringLiteral("bin/Faultline"))).canonicalFilePath());
    const QStringList lines = reportFileLines().value_or(QStringList());
    // Eight lines: blank, marker, five report fields ending with the description, then a time
    // checked only by its shape, to the minute.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.mid(0, 7), (QStringList{"", "--- Error Report ---", "OrvaneManager", "OrvaneManager",
                                           "frmPedido", "Command1_Click", "Divisão por zero"}));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"))
                .match(lines[7])
                .hasMatch());
    // Its folders are this test's, which are about to go: let it go first.
    ::kill(pid_t(pid), SIGTERM);
}

void TestFaultline::showOpensTheDialogInstead()
{
    setReporterValue(QStringLiteral("Show"), QStringLiteral("1"));
    // The answer presses Command2 of frmMsg as soon as it shows.
    const auto bus = startBus(hookedCommand(QStringLiteral("frmMsg=Command2")));
    QVERIFY(bus);
    const QDBusMessage reply = bus->call(QStringLiteral("Report"), reportArgs(QStringLiteral("Erro")));
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // The call came back only once the dialog was answered.
    QCOMPARE(windowEvents(), (QStringList{"show\tfrmMsg", "hide\tfrmMsg"}));
    QVERIFY(log().contains(QStringLiteral("click\tfrmMsg.Command2")));
    // With Show at 1 the report goes to the dialog and no report file is written.
    QVERIFY(!QFile::exists(reportFilePath()));
}

void TestFaultline::concurrentReportsWaitTheirTurn()
{
    setReporterValue(QStringLiteral("Show"), QStringLiteral("1"));
    const auto bus = startBus(hookedCommand(QStringLiteral("frmMsg=Command2")));
    QVERIFY(bus);
    QStringList replies;
    // Both calls are sent before either is answered, so the second must wait for the first dialog.
    for (const QString &tag : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto *w =
            new QDBusPendingCallWatcher(bus->asyncCall(QStringLiteral("Report"), reportArgs(tag)), this);
        // replies is captured by reference; QTRY waits for both replies, so it outlives every
        // watcher that writes to it.
        connect(w, &QDBusPendingCallWatcher::finished, this, [&replies, w, tag] {
            replies << (w->isError() ? QStringLiteral("error ") + w->error().message() : tag);
            w->deleteLater();
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, 20000);
    // A before B shows the calls were answered in the order they were sent.
    QCOMPARE(replies, (QStringList{"A", "B"}));
    // The second dialog opened only after the first had closed.
    QCOMPARE(windowEvents(), (QStringList{"show\tfrmMsg", "hide\tfrmMsg", "show\tfrmMsg", "hide\tfrmMsg"}));
}

void TestFaultline::reconnectWindows()
{
    const auto bus = startBus(hookedCommand());
    QVERIFY(bus);
    // A failure inside the lambda returns only from the lambda; QTest still marks the case failed.
    const auto call = [&](const char *method, const QVariantList &args = {}) {
        const QDBusMessage reply = bus->call(QLatin1String(method), args);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    };
    call("SQLReconnectShow");
    // Each method is called with no arguments and with two strings and an int, so both forms are
    // served.
    call("SQLReconnectShow", {QString(), QString(), 0});
    call("SQLReconnectShowOK");
    // The second SQLReconnectShow while frmSQL is up shows no second window.
    QCOMPARE(windowEvents(), (QStringList{"show\tfrmSQL", "show\tfrmSQLOK"}));
    // The connected splash goes by itself.
    QTRY_COMPARE_WITH_TIMEOUT(windowEvents().size(), 3, 10000);
    QCOMPARE(windowEvents().last(), QStringLiteral("hide\tfrmSQLOK"));

    // The hide is logged by the time the call returns, since it is checked without waiting.
    call("SQLReconnectShutdown");
    QCOMPARE(windowEvents().last(), QStringLiteral("hide\tfrmSQL"));
    call("SQLReconnectShow");
    QCOMPARE(windowEvents().last(), QStringLiteral("show\tfrmSQL"));
    call("SQLReconnectShutdown", {QString(), QString(), 0});
    QCOMPARE(windowEvents().last(), QStringLiteral("hide\tfrmSQL"));
}

void TestFaultline::checkReportsFromAShell_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<bool>("plainShell"); // no common data folder named: the one run.sh uses
    // Seven lines are less than a record, so nothing is offered and the file is left as it was.
    QTest::newRow("7 lines: nothing to offer") << 7 << false;
    QTest::newRow("one record: sent and gone") << 8 << false;
    QTest::newRow("plain shell: the same folder") << 8 << true;
}

void TestFaultline::checkReportsFromAShell()
{
    QFETCH(int, lineCount);
    QFETCH(bool, plainShell);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The plain-shell row removes the common-data variable and XDG_DATA_HOME from the child's
    // environment and moves HOME; qputenv points this process's file helpers at the folder under
    // that HOME where the child is expected to look.
    if (plainShell) {
        env.remove(QStringLiteral("ORVANE_COMMON_APPDATA"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("HOME"), m_env->root() + QStringLiteral("/home"));
        qputenv("ORVANE_COMMON_APPDATA", QFile::encodeName(m_env->root() + "/home/.local/share/orvane"));
    }
    const QStringList lines = recordLines(QStringLiteral("A"), QStringLiteral("2024-01-02 10:11"));
    writeReportFile(lines.mid(0, lineCount));

    const QString received = m_env->root() + QStringLiteral("/received.jsonl");
    QProcess collector;
    QVERIFY(startCollector(collector, received));

    // Exit code 0, with Command1 of frmCheck pressed when it shows.
    QCOMPARE(checkReports(QStringLiteral("frmCheck=Command1"), env), 0);

    if (lineCount < 8) {
        QVERIFY(windowEvents().isEmpty());
        QCOMPARE(reportFileLines().value(), lines.mid(0, lineCount));
    } else {
        QVERIFY(windowEvents().contains(QStringLiteral("show\tfrmCheck")));
        QVERIFY(log().contains(QStringLiteral("message\tMelhoramento de Software\tTodas as informações foram "
                                              "enviadas com sucesso! Obrigado pela sua colaboração.")));
        QVERIFY(!QFile::exists(reportFilePath()));
        // The collector writes on its own time, so its output file is polled until it has content.
        QTRY_VERIFY(QFileInfo(received).size() > 0);
        QFile out(received);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QList<QByteArray> json = out.readAll().trimmed().split('\n');
        QCOMPARE(json.size(), 1);
        const QJsonObject report = QJsonDocument::fromJson(json[0]).object();
        QCOMPARE(report.value(QLatin1String("time")).toString(), QStringLiteral("2024-01-02 10:11"));
        QCOMPARE(report.value(QLatin1String("application")).toString(), QStringLiteral("App A"));
        QCOMPARE(report.value(QLatin1String("description")).toString(), QStringLiteral("Falhou A"));
    }
    collector.kill();
    collector.waitForFinished();
}

void TestFaultline::twoReportersShareOneFolder()
{
    // Two desktop sessions of one machine: a reporter each, one report folder, not yet made.
    const QString log2 = m_env->root() + QStringLiteral("/faultline2.log");
    const auto busA = startBus(hookedCommand());
    const auto busB = startBus(hookedCommand({}, 0, log2));
    QVERIFY(busA && busB);
    // Sixty calls per reporter, sent as A0, B0, A1, B1 and so on, all in flight at once.
    constexpr int kEach = 60;
    QStringList expected;
    int answered = 0;
    QStringList failures;
    for (int i = 0; i < kEach; ++i) {
        for (const auto &[bus, side] : {std::pair{busA.get(), 'A'}, std::pair{busB.get(), 'B'}}) {
            const QString tag = QStringLiteral("%1%2").arg(QLatin1Char(side)).arg(i);
            expected << tag;
            auto *w =
                new QDBusPendingCallWatcher(bus->asyncCall(QStringLiteral("Report"), reportArgs(tag)), this);
            connect(w, &QDBusPendingCallWatcher::finished, this, [&, w, tag] {
                ++answered;
                if (w->isError())
                    failures << tag + QStringLiteral(": ") + w->error().message();
                w->deleteLater();
            });
        }
    }
    // Up to 120 s for all 120 replies.
    QTRY_COMPARE_WITH_TIMEOUT(answered, 2 * kEach, 120000);
    QCOMPARE(failures, QStringList());
    // The shared file must hold only whole records whose sorted descriptions equal the 120 tags:
    // none lost, none doubled, none interleaved.
    const std::optional<QStringList> records = wholeRecords(reportFileLines().value_or(QStringList()));
    QVERIFY(records);
    QStringList found = *records;
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    // Nobody was told the folder could not be made.
    QCOMPARE(log().filter(QStringLiteral("message\t")), QStringList());
    QCOMPARE(log(log2).filter(QStringLiteral("message\t")), QStringList());
}

void TestFaultline::batchKeepsReportsAppendedMeanwhile()
{
    // Three records are queued before the batch starts.
    writeReportFile(recordLines(QStringLiteral("A")) + recordLines(QStringLiteral("B")) +
                    recordLines(QStringLiteral("C")));
    const auto bus = startBus(hookedCommand({}, 0, m_env->root() + QStringLiteral("/bus.log")));
    QVERIFY(bus);
    // A call that opens no window makes sure the bus has started the reporter before the batch
    // runs.
    QCOMPARE(bus->call(QStringLiteral("SQLReconnectShutdown")).type(), QDBusMessage::ReplyMessage);

    // While the batch runs in a process of its own, the bus's reporter saves new reports.
    Collector collector;
    QVERIFY(collector.listen());
    pointReporterAt(collector.port());
    QStringList appended;
    int answered = 0;
    // When report A reaches the collector, five new reports go to the bus's reporter while the
    // batch is still running, so they are saved mid-batch.
    collector.onMessage = [&](const Collector::Message &m) {
        if (m.fields.value(2) != QLatin1String("App A"))
            return;
        for (int i = 0; i < 5; ++i) {
            const QString tag = QStringLiteral("Novo %1").arg(i);
            appended << tag;
            auto *w =
                new QDBusPendingCallWatcher(bus->asyncCall(QStringLiteral("Report"), reportArgs(tag)), this);
            connect(w, &QDBusPendingCallWatcher::finished, this, [&, w] {
                // An error adds 100, so answered reaches exactly 5 only if all five calls
                // succeeded.
                answered += w->isError() ? 100 : 1;
                w->deleteLater();
            });
        }
    };
    QCOMPARE(checkReports(QStringLiteral("frmCheck=Command1"), QProcessEnvironment::systemEnvironment()), 0);
    QTRY_COMPARE(answered, 5);

    // Only A, B and C were uploaded, and the file now holds exactly the five new records in order:
    // the batch removed what it sent and kept the rest.
    QCOMPARE(collector.messages.size(), 3);
    QCOMPARE(wholeRecords(reportFileLines().value_or(QStringList())), std::optional<QStringList>(appended));
}

void TestFaultline::brokenUploadLeavesWholeRecords()
{
    const QStringList b = recordLines(QStringLiteral("B"));
    const QStringList c = recordLines(QStringLiteral("C"));
    writeReportFile(recordLines(QStringLiteral("A")) + b + c);
    {
        Collector leaving;
        // The later size check expects this collector to take exactly one message before the
        // upload breaks.
        leaving.closeAfter = 1;
        QVERIFY(leaving.listen());
        pointReporterAt(leaving.port());
        QProcess faultline;
        QStringList args = hookedCommand(QStringLiteral("frmCheck=Command1"));
        const QString program = args.takeFirst();
        faultline.start(program, args << QStringLiteral("--check-reports"));
        QVERIFY(faultline.waitForStarted());
        // The window stays open for another try; the user closes it later.
        QTRY_VERIFY_WITH_TIMEOUT(
            log().contains(
                QStringLiteral("message\tMelhoramento de Software\tNão foi possível estabelecer ligação "
                               "para enviar os dados, tente mais tarde. Obrigado")),
            30000);
        // The window stays open after the failure message, so the process is killed rather than
        // awaited.
        faultline.kill();
        faultline.waitForFinished();
        QCOMPARE(leaving.messages.size(), 1);
    }
    // A, the one delivered, is gone; B and C remain as whole records.
    QCOMPARE(reportFileLines().value_or(QStringList()), b + c);

    // Offered again, and sent.
    Collector collector;
    QVERIFY(collector.listen());
    pointReporterAt(collector.port());
    QCOMPARE(checkReports(QStringLiteral("frmCheck=Command1"), QProcessEnvironment::systemEnvironment()), 0);
    // On the retry B and C arrive in order and the file is removed.
    QCOMPARE(collector.messages.size(), 2);
    QCOMPARE(collector.messages[0].fields.value(2), QStringLiteral("App B"));
    QCOMPARE(collector.messages[1].fields.value(2), QStringLiteral("App C"));
    QVERIFY(!QFile::exists(reportFilePath()));
}

void TestFaultline::cutRecordsCostNoWholeReport_data()
{
    QTest::addColumn<QByteArray>("cut"); // what is left of the report B
    QTest::addColumn<bool>("followed");  // a report C was saved after it

    const QByteArray b = ReportFile::encodeLines(recordLines(QStringLiteral("B")));
    // Ends just past the line break of the "Mod B" line, 7 being the length of that search string.
    const qsizetype fourLines = b.indexOf("Mod B\r\n") + 7;
    QTest::newRow("cut after a line, in the middle") << b.left(fourLines) << true;
    // Keeps three bytes of the description, "Fal".
    QTest::newRow("cut inside a line, in the middle") << b.left(b.indexOf("Falhou B") + 3) << true;
    // Keeps everything before the time line, so the cut ends on a line break.
    QTest::newRow("cut after a line, at the end") << b.left(b.indexOf("2024")) << false;
    // Drops the last five bytes, ending inside the time line.
    QTest::newRow("cut inside the time, at the end") << b.chopped(5) << false;
}

void TestFaultline::cutRecordsCostNoWholeReport()
{
    QFETCH(QByteArray, cut);
    QFETCH(bool, followed);
    // A report cut short (a crash, a full disk, a copy broken off), and the reporter adding
    // the next one after it as it always does.
    const ReportFile file = ReportFile::standard();
    QVERIFY(QDir().mkpath(file.folder()));
    {
        QFile f(file.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Record A whole, then the cut bytes of B written straight to the file.
        f.write(ReportFile::encodeLines(recordLines(QStringLiteral("A"))) + cut);
    }
    QStringList whole{QStringLiteral("Falhou A")};
    if (followed) {
        // append must succeed after the cut bytes, making C a whole record that the batch should
        // send.
        QVERIFY(file.append({QStringLiteral("App C"), QStringLiteral("Mod C"), QStringLiteral("frmC"),
                             QStringLiteral("ProcC"), QStringLiteral("Falhou C"),
                             QStringLiteral("2024-01-02 10:12")})
                    .ok());
        whole << QStringLiteral("Falhou C");
    }
    const QString received = m_env->root() + QStringLiteral("/received.jsonl");
    QProcess collector;
    QVERIFY(startCollector(collector, received));

    QCOMPARE(checkReports(QStringLiteral("frmCheck=Command1"), QProcessEnvironment::systemEnvironment()), 0);

    // Every whole report arrived, each with its own fields.
    QStringList arrived;
    // Polls until as many descriptions arrived as there are whole records; the short wait
    // afterwards checks that nothing more follows.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile out(received);
            arrived.clear();
            if (out.open(QIODevice::ReadOnly))
                for (const QByteArray &line : out.readAll().split('\n'))
                    if (!line.isEmpty())
                        arrived << QJsonDocument::fromJson(line)
                                       .object()
                                       .value(QLatin1String("description"))
                                       .toString();
            return arrived.size() >= whole.size();
        }(),
        10000);
    QTest::qWait(300); // nothing else follows
    QCOMPARE(arrived, whole);
    collector.kill();
    collector.waitForFinished();
    // The cut report is kept whole where it cannot be offered again, and nobody is told all was sent.
    QFile q(file.quarantinePath());
    QVERIFY(q.open(QIODevice::ReadOnly));
    // The quarantined bytes equal the cut, with CRLF added when it did not end in a line break, so
    // the mid-line cut ending "Fal" is kept ending "Fal\r\n".
    QCOMPARE(q.readAll(), cut.endsWith('\n') ? cut : cut + "\r\n");
    QVERIFY(!QFile::exists(file.path()));
    const QStringList told = log().filter(QStringLiteral("message\t"));
    // Exactly one message, naming the quarantine path and not claiming everything was sent.
    QCOMPARE(told.size(), 1);
    QVERIFY2(!told[0].contains(QStringLiteral("Todas as informações foram enviadas")), qPrintable(told[0]));
    QVERIFY2(told[0].contains(file.quarantinePath()), qPrintable(told[0]));
}

void TestFaultline::firstReportOnANewAccount_data()
{
    QTest::addColumn<QString>("commonData"); // below the test's root; "" leaves it unset
    QTest::addColumn<QString>("reportFolder");
    QTest::addColumn<QString>("firstNew"); // the first folder that did not exist
    // With commonData empty the test expects the report folder under HOME; only home is made, so
    // .local is the first folder the reporter must create.
    QTest::newRow("empty home") << ""
                                << "home/.local/share/orvane/Deri07"
                                << "home/.local";
    QTest::newRow("common data folder not made yet") << "var/lib/orvane"
                                                     << "var/lib/orvane/Deri07"
                                                     << "var";
}

void TestFaultline::firstReportOnANewAccount()
{
    QFETCH(QString, commonData);
    QFETCH(QString, reportFolder);
    QFETCH(QString, firstNew);
    const QString root = m_env->root() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(root + QStringLiteral("home")));
    // Built here rather than through startBus because its environment must change before it
    // starts.
    auto bus = std::make_unique<PrivateBus>(root + QStringLiteral("bus") + QString::number(++m_buses),
                                            hookedCommand());
    bus->environment.insert(QStringLiteral("HOME"), root + QStringLiteral("home"));
    bus->environment.remove(QStringLiteral("XDG_DATA_HOME"));
    if (commonData.isEmpty())
        bus->environment.remove(QStringLiteral("ORVANE_COMMON_APPDATA"));
    else
        bus->environment.insert(QStringLiteral("ORVANE_COMMON_APPDATA"), root + commonData);
    QVERIFY(bus->start());

    const QDBusMessage reply = bus->call(QStringLiteral("Report"), reportArgs(QStringLiteral("Primeiro")));

    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    QCOMPARE(log().filter(QStringLiteral("message\t")), QStringList());
    const std::optional<QStringList> records =
        wholeRecords(ReportFile(root + reportFolder).readLines().value_or(QStringList()));
    QCOMPARE(records, std::optional<QStringList>(QStringList{QStringLiteral("Primeiro")}));
    // Each folder made on the way is the user's alone.
    for (QString folder = reportFolder;; folder = QFileInfo(folder).path()) {
        QCOMPARE(QFileInfo(root + folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                             QFileDevice::WriteUser | QFileDevice::ExeUser);
        if (folder == firstNew)
            break;
    }
}

void TestFaultline::fullDiskKeepsTheFileAndAnswersWithAnError()
{
    const QString folder = m_env->appData() + QStringLiteral("/Deri07");
    QVERIFY(QDir().mkpath(folder));
    // A small file system of its own where the system allows it, else a file size limit.
    if (::geteuid() == 0 &&
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0755") == 0)
        m_mounted = folder;
    // The file is written before space runs out, so there is a saved state to compare against.
    writeReportFile(recordLines(QStringLiteral("A")));
    QFile saved(reportFilePath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    std::function<void()> limit;
    if (!m_mounted.isEmpty()) {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // Unbuffered 4 KiB writes until one comes up short, leaving no room on the tmpfs.
        while (filler.write(block) == block.size()) {
        }
    } else {
        // Twenty bytes above the current file, so a file holding one more record cannot be
        // written.
        const rlim_t bytes = rlim_t(before.size() + 20);
        // Runs through childSetup, so the limit applies to the reporter's process and not to this
        // test.
        limit = [bytes] {
            const rlimit r{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &r);
        };
    }
    const auto bus = startBus(hookedCommand(), limit);
    QVERIFY(bus);

    const QDBusMessage reply = bus->call(QStringLiteral("Report"), reportArgs(QStringLiteral("Disco cheio")));

    // An error reply named in the reporter's own namespace, rather than a bus error left by a
    // process that died.
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    // Told by the reporter itself, not by a reporter that died on the way.
    QVERIFY2(reply.errorName().startsWith(QLatin1String("org.vantora.Faultline.")),
             qPrintable(reply.errorName()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file is byte for byte unchanged and no .tmp file is left in the folder.
    QCOMPARE(saved.readAll(), before);
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
}

void TestFaultline::callAtTheIdleDeadlineIsServed()
{
    // With nothing to do, the reporter leaves after kIdleMs.
    constexpr int kIdleMs = 1000;
    const auto bus = startBus(hookedCommand({}, kIdleMs));
    QVERIFY(bus);
    // This served call is the moment the idle deadline counts from; sinceServed starts right after
    // it.
    QCOMPARE(bus->call(QStringLiteral("SQLReconnectShutdown")).type(), QDBusMessage::ReplyMessage);
    QElapsedTimer sinceServed;
    sinceServed.start();
    const qint64 pid = bus->reporterPid();
    QVERIFY(pid > 0);

    // Held before its deadline and let go well after it, with a call waiting: the call and
    // the reporter's idle end meet at the same moment.
    QTest::qWait(kIdleMs / 3);
    // SIGSTOP freezes the reporter a third of the way to its deadline, and the pid check confirms
    // it still owns the service.
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    QCOMPARE(bus->reporterPid(), pid);
    // Waits until twice the idle time has passed since the served call; with 1000 ms and 340 ms
    // already gone, that is 1660 ms more.
    QTest::qWait(int(2 * kIdleMs - sinceServed.elapsed()));
    bool answered = false;
    QString error;
    // A long description keeps the reading of the call busy while the idle tick comes due.
    const QString description = QStringLiteral("No limite ") + QString(4 * 1024 * 1024, QLatin1Char('x'));
    // Sent while the reporter is stopped, so on SIGCONT the waiting call and the overdue idle tick
    // are ready together.
    auto *w =
        new QDBusPendingCallWatcher(bus->asyncCall(QStringLiteral("Report"), reportArgs(description)), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [&, w] {
        answered = true;
        error = w->isError() ? w->error().message() : QString();
        w->deleteLater();
    });
    QTest::qWait(200);
    QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);

    // The call must be answered without error and its long description saved as one whole record.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QCOMPARE(error, QString());
    QCOMPARE(wholeRecords(reportFileLines().value_or(QStringList())),
             std::optional<QStringList>(QStringList{description}));
    // And it did leave.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 10000);
}

QTEST_MAIN(TestFaultline)
#include "tst_Faultline.moc"
