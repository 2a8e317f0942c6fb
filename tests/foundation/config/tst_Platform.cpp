/*
 * Checks that SpecialFolder maps a numeric folder id to a path read from an environment variable,
 * with surrounding spaces trimmed, or else to a default, and that SessionUserName matches the
 * account name reported by the id tool. specialFolder_data builds one row per case. specialFolder
 * then runs each row inside a TestEnv, which restores the variables afterwards, so one row's
 * setting never leaks into the next.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/platform/Platform.h"
#include "tests/support/TestEnv.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace orvane;

class TestPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void specialFolder_data();
    void specialFolder();
    void sessionUserName();
};

void TestPlatform::specialFolder_data()
{
    QTest::addColumn<int>("folderId");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("setting"); // null: variable unset
    QTest::addColumn<QString>("expected");

    // The folder scripts/run.sh and the error reporter use too, not the user's data folder itself.
    const QString appData =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvane");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);

    QTest::newRow("common app data from env") << 0x23 << QByteArray("ORVANE_COMMON_APPDATA") << "/srv/data"
                                              << "/srv/data";
    QTest::newRow("common app data default")
        << 0x23 << QByteArray("ORVANE_COMMON_APPDATA") << QString() << appData;
    // A variable that is set but empty falls back to the same default as an unset one, so this row
    // and the QString() row test two different environment states.
    QTest::newRow("empty variable means default")
        << 0x23 << QByteArray("ORVANE_COMMON_APPDATA") << "" << appData;
    QTest::newRow("spaces trimmed") << 0x23 << QByteArray("ORVANE_COMMON_APPDATA") << "  /srv/my data  "
                                    << "/srv/my data";
    QTest::newRow("desktop from env") << 0x10 << QByteArray("ORVANE_DESKTOP") << "/home/t/Desk"
                                      << "/home/t/Desk";
    QTest::newRow("desktop default") << 0x10 << QByteArray("ORVANE_DESKTOP") << QString() << desktop;
    QTest::newRow("program files from env") << 0x26 << QByteArray("ORVANE_PROGRAM_FILES") << "/usr/local"
                                            << "/usr/local";
    // For this id the default is the fixed path /opt rather than a QStandardPaths location.
    QTest::newRow("program files default")
        << 0x26 << QByteArray("ORVANE_PROGRAM_FILES") << QString() << "/opt";
    // An id outside the mapped ones yields an empty string even while a matching variable is set.
    QTest::newRow("unknown folder") << 0x05 << QByteArray("ORVANE_COMMON_APPDATA") << "/srv/data"
                                    << "";
}

void TestPlatform::specialFolder()
{
    QFETCH(int, folderId);
    QFETCH(QByteArray, variable);
    QFETCH(QString, setting);
    QFETCH(QString, expected);

    const test::TestEnv env; // puts the variables back afterwards
    // A null setting removes the variable rather than setting it to empty, which is what separates
    // the default rows from the empty-variable row.
    if (setting.isNull())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), setting.toLocal8Bit());
    QCOMPARE(SpecialFolder(folderId), expected);
}

void TestPlatform::sessionUserName()
{
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    // Fails the test if the id tool is missing or does not finish within the default wait.
    QVERIFY(id.waitForFinished());
    const QString owner = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    QVERIFY(!owner.isEmpty());
    // SessionUserName is expected to return at most the first 24 characters of the account name,
    // so a longer name must come back truncated.
    QCOMPARE(SessionUserName(), owner.left(24));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_Platform.moc"
