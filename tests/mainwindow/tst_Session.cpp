/*
 * Tests AppSession's two database links, Main and Lic, without a window. It covers the states each
 * link passes on connect, ConnectLicServer with and without a database, a link that breaks while
 * in use, close, and the reconnect sequence. LinkTrace listens to linkStateChanged and records,
 * for one link, each new state and whether isUsable held at that moment. Each test builds its own
 * environment, scripted UI and session, and most add a TestDatabase with the queue fixture.
 */
#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/ScriptedUi.h"
#include "mainwindow/AppSession.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

using Link = AppSession::Link;
using LinkState = AppSession::LinkState;

namespace {

// Every state a link went through, and whether it counted as usable in it.
struct LinkTrace {
    // Parallel lists: usable[i] belongs to states[i].
    QList<LinkState> states;
    QList<bool> usable;

    LinkTrace(AppSession &session, Link link)
    {
        // The session is the connection's context, so the handler is dropped with it. Changes to
        // the other link are ignored.
        QObject::connect(&session, &AppSession::linkStateChanged, &session,
                         [this, &session, link](Link changed, LinkState state) {
                             if (changed != link)
                                 return;
                             states << state;
                             usable << session.isUsable(link);
                         });
    }
};

} // namespace

// The two database links as the session keeps them, without a window.
class TestSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connectLink_data();
    void connectLink();
    void licDownAsksNoLogin();
    void linkLostInUseGoesDown();
    void closeClosesBoth();
    void reconnect_data();
    void reconnect();
};

void TestSession::initTestCase()
{
    // Registered so Link and LinkState can be test-data columns and signal arguments.
    qRegisterMetaType<Link>();
    qRegisterMetaType<LinkState>();
}

void TestSession::connectLink_data()
{
    QTest::addColumn<Link>("link");
    QTest::addColumn<bool>("database");

    QTest::newRow("main server, there") << Link::Main << true;
    QTest::newRow("main server, missing") << Link::Main << false;
    QTest::newRow("application database, there") << Link::Lic << true;
    QTest::newRow("application database, missing") << Link::Lic << false;
}

// Both links go through one routine: connecting (already usable, as the header offers no
// link then), then up or down.
void TestSession::connectLink()
{
    QFETCH(Link, link);
    QFETCH(bool, database);

    TestEnv env;
    std::unique_ptr<TestDatabase> db;
    // When database is false no TestDatabase is made, so the link has nothing to open.
    if (database)
        db = std::make_unique<TestDatabase>(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    ReportCatcher reports;
    AppSession session;
    QCOMPARE(session.linkState(link), LinkState::Idle);
    QVERIFY(!session.isUsable(link));
    LinkTrace trace(session, link);
    // Traces the other link too, to prove connecting one leaves the other untouched.
    LinkTrace other(session, link == Link::Main ? Link::Lic : Link::Main);

    QCOMPARE(session.connectLink(link), database);

    const LinkState end = database ? LinkState::Up : LinkState::Down;
    QCOMPARE(trace.states, (QList<LinkState>{LinkState::Connecting, end}));
    // Connecting already counts as usable, and the end state is usable only when it is Up.
    QCOMPARE(trace.usable, (QList<bool>{true, database}));
    QCOMPARE(session.linkState(link), end);
    QCOMPARE(session.connection(link).isOpen(), database);
    QVERIFY(other.states.isEmpty());
    QVERIFY(!session.connection(link == Link::Main ? Link::Lic : Link::Main).isOpen());
    QVERIFY(reports.reports.isEmpty());
    // connectLink alone never logs in.
    QCOMPARE(session.loginState(), AppSession::LoginState::LoggedOut);
}

void TestSession::licDownAsksNoLogin()
{
    TestEnv env; // no database files
    ScriptedUi ui;
    ReportCatcher reports;
    AppSession session;
    ScriptedLogin login;
    login.install(session);
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));

    // With no database, Lic goes Down and no login is asked; nothing is reported or shown.
    session.ConnectLicServer();

    QCOMPARE(session.linkState(Link::Lic), LinkState::Down);
    QVERIFY(login.proposals.isEmpty());
    QCOMPARE(session.loginState(), AppSession::LoginState::LoggedOut);
    QVERIFY(reports.reports.isEmpty());
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(ui.busyDepth, 0);

    // The database comes: the next connection asks for the login.
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    // Once the database exists, ConnectLicServer brings Lic Up and asks for the login exactly
    // once.
    session.ConnectLicServer();
    QCOMPARE(session.linkState(Link::Lic), LinkState::Up);
    QCOMPARE(login.proposals.size(), 1);
    QVERIFY(session.loggedIn());
    QCOMPARE(ui.busyDepth, 0);
}

void TestSession::linkLostInUseGoesDown()
{
    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    AppSession session;
    ScriptedLogin login;
    login.install(session);
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    session.ConnectLicServer();
    QVERIFY(session.loggedIn());
    // The trace starts after login, so it sees only the changes that follow.
    LinkTrace trace(session, Link::Lic);

    // The database goes away under the live link: the next query finds it broken.
    db.goOffline();
    // The failing query throws OrvaneError. QTRY_COMPARE polls, so the Down state may arrive after
    // the throw. Lic goes straight to Down with no Connecting step, yet the session stays logged
    // in.
    QVERIFY_THROWS_EXCEPTION(OrvaneError, session.cnLic().execute(QStringLiteral("SELECT * FROM tbUsers")));
    QTRY_COMPARE(session.linkState(Link::Lic), LinkState::Down);
    QCOMPARE(trace.states, QList<LinkState>{LinkState::Down});
    QVERIFY(!session.isUsable(Link::Lic));
    QVERIFY(session.loggedIn());

    // Back again: the link reconnects without a new login.
    db.comeBack();
    // Reconnecting reuses the earlier login, so the prompt still has only its first proposal.
    session.ConnectLicServer();
    QCOMPARE(session.linkState(Link::Lic), LinkState::Up);
    QCOMPARE(login.proposals.size(), 1);
}

void TestSession::closeClosesBoth()
{
    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    AppSession session;
    QVERIFY(session.connectLink(Link::Main));
    QVERIFY(session.connectLink(Link::Lic));

    // A single close shuts both open connections.
    session.close();

    QVERIFY(!session.cnMain().isOpen());
    QVERIFY(!session.cnLic().isOpen());
}

// The header's reconnect sequence, as one list of (link, state) steps across both links.
void TestSession::reconnect_data()
{
    QTest::addColumn<bool>("takesCalls");
    QTest::addColumn<QString>("login"); // "ok", "cancel", or "close" (the program ends meanwhile)
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("goesOn");

    // Steps read as "Link State", using the enum key names, in the order the signals arrive across
    // both links.
    const QStringList licOnly{"Lic Connecting", "Lic Up"};
    const QStringList both{"Main Connecting", "Main Up", "Lic Connecting", "Lic Up"};
    // Without calls, only Lic connects. With calls, Main connects first. A refused login brings
    // both links up, yet reconnect returns false. Closing the session when Main comes up stops Lic
    // from being tried.
    QTest::newRow("no calls: the main server is left alone") << false << "ok" << licOnly << true;
    QTest::newRow("takes calls: the main server first") << true << "ok" << both << true;
    QTest::newRow("login refused ends the program") << true << "cancel" << both << false;
    QTest::newRow("closed while the main server connects")
        << true << "close" << QStringList{"Main Connecting", "Main Up"} << false;
}

void TestSession::reconnect()
{
    QFETCH(bool, takesCalls);
    QFETCH(QString, login);
    QFETCH(QStringList, steps);
    QFETCH(bool, goesOn);

    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    ReportCatcher reports;
    AppSession session;
    ScriptedLogin prompt;
    prompt.install(session);
    if (login == QLatin1String("cancel"))
        prompt.cancel();
    else
        prompt.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    QSignalSpy takes(&session, &AppSession::takesCallsChanged);
    // Set twice: the signal fires only on a change, so once when true and never when false.
    session.setTakesCalls(takesCalls);
    session.setTakesCalls(takesCalls);
    QCOMPARE(takes.size(), takesCalls ? 1 : 0);
    QStringList seen;
    connect(&session, &AppSession::linkStateChanged, this, [&](Link link, LinkState state) {
        seen << QString::fromLatin1(QMetaEnum::fromType<Link>().valueToKey(int(link))) + QLatin1Char(' ') +
                    QString::fromLatin1(QMetaEnum::fromType<LinkState>().valueToKey(int(state)));
        // Closes the session from inside the handler, while reconnect is still running, right
        // after Main reports Up.
        if (login == QLatin1String("close") && link == Link::Main && state == LinkState::Up)
            session.close();
    });

    // reconnect returns whether work can go on, and loggedIn and canWork must agree with it.
    QCOMPARE(session.reconnect(), goesOn);

    QCOMPARE(seen, steps);
    QCOMPARE(session.loggedIn(), goesOn);
    QCOMPARE(session.canWork(), goesOn);
    QVERIFY(reports.reports.isEmpty());
    QCOMPARE(ui.busyDepth, 0);
}

QTEST_MAIN(TestSession)
#include "tst_Session.moc"
