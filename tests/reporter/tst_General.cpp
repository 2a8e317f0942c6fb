#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "reporter/General.h"
#include "reporter/Reporter.h"
#include "tests/reporter/ReporterFixture.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace orvane;
using namespace orvane::test;

// The class on the bus, served in this process so its windows can be driven.
class TestGeneral : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportWaitsForTheSavedBatch();
};

void TestGeneral::reportWaitsForTheSavedBatch()
{
    TestEnv env;
    ScriptedUi ui;
    ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    setClock(&clock);

    Reporter reporter;
    QDBusConnection server =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("server"));
    General general(reporter, server);
    QVERIFY(general.publish());
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    // Plain messages: a proxy object would introspect, and block, on this very thread.
    const auto callOf = [](const QString &method, const QVariantList &args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QString::fromLatin1(General::kService), QString::fromLatin1(General::kPath),
            QStringLiteral("org.vantora.Faultline.General"), method);
        m.setArguments(args);
        return m;
    };

    writeReportFile(recordLines(QStringLiteral("A")) + recordLines(QStringLiteral("B")));
    Collector collector;
    QVERIFY(collector.listen());
    pointReporterAt(collector.port());

    // Served by this same thread: the call must let events run while it waits.
    QDBusMessage reply = client.call(callOf(QStringLiteral("CheckReports")), QDBus::BlockWithGui);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QWidget *check = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmCheck") && w->isVisible())
            check = w;
    QVERIFY(check);

    // A failure reported while the batch runs must not be appended and then deleted with it.
    bool reportAnswered = false;
    int answeredAfter = -1;
    collector.onMessage = [&](const Collector::Message &m) {
        if (m.fields.value(2) == QLatin1String("App A")) {
            auto *w = new QDBusPendingCallWatcher(
                client.asyncCall(callOf(QStringLiteral("Report"), {"App N", "m", "c", "p", "Novo"})), this);
            connect(w, &QDBusPendingCallWatcher::finished, this, [&, w] {
                reportAnswered = !w->isError();
                answeredAfter = int(collector.messages.size());
                w->deleteLater();
            });
            // Give the call time to arrive while the batch waits between reports.
            QTimer::singleShot(300, &collector, [&] { clock.advanceSecs(2); });
            return;
        }
        clock.advanceSecs(2);
    };
    QSignalSpy ended(&reporter, &Reporter::endRequested);
    check->findChild<QPushButton *>(QStringLiteral("Command1"))->click();

    QCOMPARE(ended.size(), 1);
    QTRY_VERIFY(reportAnswered);
    QCOMPARE(answeredAfter, 2);
    const QStringList lines = reportFileLines().value_or(QStringList());
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(2), QStringLiteral("App N"));

    setClock(nullptr);
    server.unregisterService(QString::fromLatin1(General::kService));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
}

QTEST_MAIN(TestGeneral)
#include "tst_General.moc"
