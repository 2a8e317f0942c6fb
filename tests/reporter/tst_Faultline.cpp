#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/errors/ReporterClient.h"
#include "tests/reporter/ReporterFixture.h"
#include "tests/support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <limits>

using namespace orvane;
using namespace orvane::test;

// Faultline as OrvaneManager meets it: started by the bus from its service file, reached
// through the error convention, driven by its test hooks.
class TestFaultline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void failingProcedureLandsInTheFile();
    void showOpensTheDialogInstead();
    void concurrentReportsWaitTheirTurn();
    void reconnectWindows();
    void checkReportsFromAShell_data();
    void checkReportsFromAShell();

private:
    QStringList log() const;
    QStringList windowEvents() const; // "show\tfrmMsg" lines and their "hide" partners
    QProcessEnvironment reporterEnvironment(const QString &answers) const;
    qint64 reporterPid() const;

    std::unique_ptr<TestEnv> m_env;
    QString m_log;
    const QString m_service = QString::fromLatin1(ReporterClient::kService);
};

QProcessEnvironment TestFaultline::reporterEnvironment(const QString &answers) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FAULTLINE_TEST_LOG"), m_log);
    env.insert(QStringLiteral("FAULTLINE_TEST_ANSWERS"), answers);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void TestFaultline::initTestCase()
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    m_env = std::make_unique<TestEnv>();
    m_log = m_env->root() + QStringLiteral("/faultline.log");

    // What the bus hands to the programs it starts: this test's folders and hooks.
    QMap<QString, QString> activation;
    const QProcessEnvironment env = reporterEnvironment(QStringLiteral("frmMsg=Command2"));
    for (const char *name :
         {"ORVANE_REGISTRY", "ORVANE_COMMON_APPDATA", "ORVANE_DESKTOP", "ORVANE_PROGRAM_FILES",
          "FAULTLINE_TEST_LOG", "FAULTLINE_TEST_ANSWERS", "QT_QPA_PLATFORM"})
        activation.insert(QLatin1String(name), env.value(QLatin1String(name)));
    QDBusInterface bus(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"));
    QDBusMessage reply =
        bus.call(QStringLiteral("UpdateActivationEnvironment"), QVariant::fromValue(activation));
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    QVERIFY(QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(m_service));
}

void TestFaultline::init()
{
    QFile::remove(m_log);
    QFile::remove(reportFilePath());
    setReporterValue(QStringLiteral("Show"), QStringLiteral("0"));
}

void TestFaultline::cleanupTestCase()
{
    // The bus is about to go; do not leave the reporter it started waiting for its idle end.
    if (const qint64 pid = reporterPid())
        ::kill(pid_t(pid), SIGTERM);
}

qint64 TestFaultline::reporterPid() const
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus->isServiceRegistered(m_service))
        return 0;
    return bus->servicePid(m_service).value();
}

QStringList TestFaultline::log() const
{
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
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

void TestFaultline::failingProcedureLandsInTheFile()
{
    QVERIFY(!QDir(m_env->appData() + QStringLiteral("/Deri07")).exists());

    guarded({QStringLiteral("frmPedido"), QStringLiteral("Command1_Click")},
            [] { throw OrvaneError(11, QStringLiteral("Divisão por zero")); });

    // Served by the program the bus started from the build tree.
    const qint64 pid = reporterPid();
    QVERIFY(pid > 0);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(),
             QFileInfo(TestEnv::binaryPath(QStringLiteral("bin/Faultline"))).canonicalFilePath());

    const QStringList lines = reportFileLines().value_or(QStringList());
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.mid(0, 7), (QStringList{"", "--- Error Report ---", "OrvaneManager", "OrvaneManager",
                                           "frmPedido", "Command1_Click", "Divisão por zero"}));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"))
                .match(lines[7])
                .hasMatch());
    QVERIFY(windowEvents().isEmpty());
}

void TestFaultline::showOpensTheDialogInstead()
{
    setReporterValue(QStringLiteral("Show"), QStringLiteral("1"));
    guarded({QStringLiteral("frmMain"), QStringLiteral("Fill_Assist")},
            [] { throw OrvaneError(5, QStringLiteral("Erro")); });
    // The call came back only once the dialog was answered.
    QCOMPARE(windowEvents(), (QStringList{"show\tfrmMsg", "hide\tfrmMsg"}));
    QVERIFY(log().contains(QStringLiteral("click\tfrmMsg.Command2")));
    QVERIFY(!QFile::exists(reportFilePath()));
}

void TestFaultline::concurrentReportsWaitTheirTurn()
{
    setReporterValue(QStringLiteral("Show"), QStringLiteral("1"));
    QDBusInterface general(m_service, QString::fromLatin1(ReporterClient::kPath),
                           QString::fromLatin1(ReporterClient::kInterface));
    general.setTimeout(std::numeric_limits<int>::max());
    QStringList replies;
    QList<QDBusPendingCallWatcher *> watchers;
    for (const QString &tag : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto *w = new QDBusPendingCallWatcher(
            general.asyncCall(QStringLiteral("Report"), tag, tag, tag, tag, QStringLiteral("Erro ") + tag),
            this);
        connect(w, &QDBusPendingCallWatcher::finished, this, [&replies, w, tag] {
            replies << (w->isError() ? QStringLiteral("error ") + w->error().message() : tag);
            w->deleteLater();
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, 20000);
    QCOMPARE(replies, (QStringList{"A", "B"}));
    // The second dialog opened only after the first had closed.
    QCOMPARE(windowEvents(), (QStringList{"show\tfrmMsg", "hide\tfrmMsg", "show\tfrmMsg", "hide\tfrmMsg"}));
}

void TestFaultline::reconnectWindows()
{
    QDBusInterface general(m_service, QString::fromLatin1(ReporterClient::kPath),
                           QString::fromLatin1(ReporterClient::kInterface));
    const auto call = [&](const char *method, const QVariantList &args = {}) {
        const QDBusMessage reply = general.callWithArgumentList(QDBus::Block, QLatin1String(method), args);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    };
    call("SQLReconnectShow");
    call("SQLReconnectShow", {QString(), QString(), 0});
    call("SQLReconnectShowOK");
    QCOMPARE(windowEvents(), (QStringList{"show\tfrmSQL", "show\tfrmSQLOK"}));
    // The connected splash goes by itself.
    QTRY_COMPARE_WITH_TIMEOUT(windowEvents().size(), 3, 10000);
    QCOMPARE(windowEvents().last(), QStringLiteral("hide\tfrmSQLOK"));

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
    QTest::newRow("7 lines: nothing to offer") << 7;
    QTest::newRow("one record: sent and gone") << 8;
}

void TestFaultline::checkReportsFromAShell()
{
    QFETCH(int, lineCount);
    const QStringList lines = recordLines(QStringLiteral("A"), QStringLiteral("2024-01-02 10:11"));
    writeReportFile(lines.mid(0, lineCount));

    const QString received = m_env->root() + QStringLiteral("/received.jsonl");
    QFile::remove(received);
    QProcess collector;
    collector.setReadChannel(QProcess::StandardError);
    collector.start(TestEnv::binaryPath(QStringLiteral("bin/report-collector")),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), received});
    QVERIFY(collector.waitForStarted());
    QVERIFY(collector.waitForReadyRead(10000));
    const QByteArray ready = collector.readLine().trimmed();
    QVERIFY2(ready.startsWith("listening on "), ready.constData());
    pointReporterAt(quint16(ready.mid(13).toUInt()));

    QProcess faultline;
    faultline.setProcessEnvironment(reporterEnvironment(QStringLiteral("frmCheck=Command1")));
    faultline.start(TestEnv::binaryPath(QStringLiteral("bin/Faultline")),
                    {QStringLiteral("--check-reports")});
    QVERIFY(faultline.waitForFinished(30000));
    QCOMPARE(faultline.exitStatus(), QProcess::NormalExit);
    QCOMPARE(faultline.exitCode(), 0);

    if (lineCount < 8) {
        QVERIFY(windowEvents().isEmpty());
        QCOMPARE(reportFileLines().value(), lines.mid(0, lineCount));
    } else {
        QVERIFY(windowEvents().contains(QStringLiteral("show\tfrmCheck")));
        QVERIFY(log().contains(QStringLiteral("message\tMelhoramento de Software\tTodas as informações foram "
                                              "enviadas com sucesso! Obrigado pela sua colaboração.")));
        QVERIFY(!QFile::exists(reportFilePath()));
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

QTEST_MAIN(TestFaultline)
#include "tst_Faultline.moc"
