/*
 * Exercises the login as AppSession runs it, without a main window. passwordMatches is checked on
 * its own; then ConnectLicServer runs the whole loop of login windows synchronously, with
 * ScriptedLogin answering and ScriptedUi catching the messages. Each test builds its own TestEnv
 * and, where users are needed, a TestDatabase seeded with the queue fixture. The other tests check
 * what RememberedLogin stores and proposes: a plain user name, an enciphered password, nothing
 * changed when enciphering fails, and no password when loaded under another account's
 * configuration.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/services/ScriptedUi.h"
#include "mainwindow/AppSession.h"
#include "mainwindow/LoginCheck.h"
#include "mainwindow/SessionUser.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {
// Compared verbatim with the messages that ScriptedUi records.
const QString kNoUser = QStringLiteral("O utilizador indicado não existe.");
const QString kBadPassword = QStringLiteral("A palavra-passe indicada não está correcta.");
} // namespace

// The login as the session runs it, without a window.
class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void passwordMatches_data();
    void passwordMatches();
    void loginLoop_data();
    void loginLoop();
    void successRemembersBoth();
    void proposals();
    void failedEncipheringForgetsNothing();
    void rememberedPasswordIsTheAccountsOwn();
};

void TestLogin::passwordMatches_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");

    QTest::newRow("exact") << QVariant(QStringLiteral("Segredo")) << "Segredo" << true;
    QTest::newRow("letter case differs") << QVariant(QStringLiteral("Segredo")) << "segredo" << false;
    QTest::newRow("prefix") << QVariant(QStringLiteral("Segredo")) << "Segred" << false;
    QTest::newRow("trailing space") << QVariant(QStringLiteral("Segredo")) << "Segredo " << false;
    QTest::newRow("accented") << QVariant(QStringLiteral("Pão")) << "Pão" << true;
    // A NULL stored password matches nothing, not even an empty entry, while an empty stored
    // string does match an empty entry.
    QTest::newRow("null never matches") << QVariant() << "" << false;
    QTest::newRow("empty stored, empty typed") << QVariant(QStringLiteral("")) << "" << true;
}

void TestLogin::passwordMatches()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QCOMPARE(LoginCheck::passwordMatches(stored, typed), matches);
}

// Each attempt as "user|password", or "cancel".
void TestLogin::loginLoop_data()
{
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("windowsShown");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("programEnds");

    // windowsShown counts ScriptedLogin proposals, one for each showing of the login window.
    QTest::newRow("success") << QStringList{"ana|Segredo"} << QStringList{} << 1 << true << false;
    // User names compare as on the server: letter case and trailing blanks do not count.
    QTest::newRow("user name in other letter case")
        << QStringList{"ANA|Segredo"} << QStringList{} << 1 << true << false;
    // A cancel leaves the session Refused, which loginLoop treats as the end of the program.
    QTest::newRow("cancel ends the program") << QStringList{"cancel"} << QStringList{} << 1 << false << true;
    QTest::newRow("unknown user, then success")
        << QStringList{"nobody|x", "ana|Segredo"} << QStringList{kNoUser} << 2 << true << false;
    QTest::newRow("empty user name is unknown")
        << QStringList{"|Segredo", "cancel"} << QStringList{kNoUser} << 2 << false << true;
    QTest::newRow("password in other letter case")
        << QStringList{"ana|segredo", "cancel"} << QStringList{kBadPassword} << 2 << false << true;
    // The user exists but its password is NULL, so the message is a bad password, not an unknown
    // user.
    QTest::newRow("user with null password")
        << QStringList{"semsenha|", "cancel"} << QStringList{kBadPassword} << 2 << false << true;
    // The loop stops after three failures; the fourth queued answer, though correct, is never
    // used.
    QTest::newRow("third failure ends without a fourth window")
        << QStringList{"ana|1", "ana|2", "nobody|3", "ana|Segredo"}
        << QStringList{kBadPassword, kBadPassword, kNoUser} << 3 << false << true;
    QTest::newRow("success at the third attempt")
        << QStringList{"ana|1", "ana|2", "ana|Segredo"} << QStringList{kBadPassword, kBadPassword} << 3
        << true << false;
}

void TestLogin::loginLoop()
{
    QFETCH(QStringList, attempts);
    QFETCH(QStringList, messages);
    QFETCH(int, windowsShown);
    QFETCH(bool, loggedIn);
    QFETCH(bool, programEnds);

    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;
    ReportCatcher reports;
    AppSession session;
    ScriptedLogin login;
    login.install(session);
    // The user is the text before the first '|' and the password is everything after it.
    for (const QString &a : attempts) {
        if (a == QLatin1String("cancel"))
            login.cancel();
        else
            login.answer(a.section(QLatin1Char('|'), 0, 0), a.section(QLatin1Char('|'), 1));
    }
    // The spy is attached before the run so that it captures the single change of state.
    QSignalSpy states(&session, &AppSession::loginStateChanged);

    session.ConnectLicServer();

    QCOMPARE(login.proposals.size(), windowsShown);
    QCOMPARE(ui.messages(), messages);
    // Every message in the loop carries the same title and the Information icon.
    for (const ScriptedUi::Call &c : ui.calls) {
        QCOMPARE(c.title, QStringLiteral("Login Orvane"));
        QCOMPARE(c.icon, MsgIcon::Information);
    }
    QCOMPARE(session.loggedIn(), loggedIn);
    // One change of state: in, or the end of the program.
    QCOMPARE(states.size(), 1);
    const auto expected = loggedIn ? AppSession::LoginState::LoggedIn : AppSession::LoginState::Refused;
    QCOMPARE(states.first().first().value<AppSession::LoginState>(), expected);
    QCOMPARE(session.loginState() == AppSession::LoginState::Refused, programEnds);
    QCOMPARE(session.user().toLower(), loggedIn ? QStringLiteral("ana") : QString());
    // If a report was caught, the failure shows the first one, joined with '|'.
    QVERIFY2(reports.reports.isEmpty(), qPrintable(reports.reports.value(0).join(QLatin1Char('|'))));
}

void TestLogin::successRemembersBoth()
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
    // After a success, the user name is stored as plain text under kKeyOrvane.
    QCOMPARE(ObterValorString(kKeyOrvane, QStringLiteral("username"), std::nullopt).value_or(QString()),
             QStringLiteral("ana"));
    const QString stored =
        ObterValorString(kKeyOrvane, QStringLiteral("password"), std::nullopt).value_or(QString());
    QVERIFY(!stored.isEmpty());
    // The stored password does not contain the typed text, yet it deciphers back to it.
    QVERIFY(!stored.contains(QStringLiteral("Segredo")));
    QCOMPARE(DecipherText(stored), std::optional<QString>(QStringLiteral("Segredo")));

    // A later reconnect refreshes without asking again.
    session.ConnectLicServer();
    QCOMPARE(login.proposals.size(), 1);
    QVERIFY(session.loggedIn());
}

void TestLogin::proposals()
{
    TestEnv env;
    TestDatabase db(env, QString::fromUtf8(kQueueFixtureSql));
    ScriptedUi ui;

    {
        // Nothing remembered: the session's user name and an empty password.
        AppSession session;
        ScriptedLogin login;
        login.install(session);
        login.cancel();
        session.ConnectLicServer();
        // With nothing remembered, the window proposes Get_UserName() and an empty password.
        QCOMPARE(login.proposals.value(0), qMakePair(Get_UserName(), QString()));
    }

    // Stored before the next session, so that session's proposals come from the remembered pair.
    RememberedLogin::store(QStringLiteral("ana"), QStringLiteral("Segredo"));
    {
        // What was remembered, also after a failed attempt (not what was typed then).
        AppSession session;
        ScriptedLogin login;
        login.install(session);
        login.answer(QStringLiteral("rui"), QStringLiteral("errado"));
        login.cancel();
        // The wrong attempt and the cancel make two showings, and both propose the remembered
        // pair.
        session.ConnectLicServer();
        QCOMPARE(login.proposals.size(), 2);
        QCOMPARE(login.proposals[0], qMakePair(QStringLiteral("ana"), QStringLiteral("Segredo")));
        QCOMPARE(login.proposals[1], qMakePair(QStringLiteral("ana"), QStringLiteral("Segredo")));
    }
}

void TestLogin::failedEncipheringForgetsNothing()
{
    TestEnv env;
    RememberedLogin::store(QStringLiteral("ana"), QStringLiteral("Segredo"));
    const auto stored = [](const char *name) {
        return ObterValorString(kKeyOrvane, QString::fromLatin1(name), std::nullopt).value_or(QString());
    };
    const QString password = stored("password");
    // Overwriting the user's cipher key file with junk makes the next enciphering fail.
    QFile key(CipherKeyFile(CipherKey::User));
    QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("damaged");
    key.close();

    // Neither an empty password nor a new user beside the old one's password.
    RememberedLogin::store(QStringLiteral("rui"), QStringLiteral("Novo"));
    // Both values stay as they were: the failed store changes neither the user nor the password.
    QCOMPARE(stored("username"), QStringLiteral("ana"));
    QCOMPARE(stored("password"), password);
}

void TestLogin::rememberedPasswordIsTheAccountsOwn()
{
    TestEnv env;
    RememberedLogin::store(QStringLiteral("ana"), QStringLiteral("Segredo"));
    QCOMPARE(RememberedLogin::load().password, QStringLiteral("Segredo"));

    // The machine key is readable by every technician; another one's account must not
    // get this password back from the shared settings.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Pointing XDG_CONFIG_HOME elsewhere stands for another account's configuration; it is
    // restored before the checks, because a failing QCOMPARE returns at once and would leave it
    // changed.
    qputenv("XDG_CONFIG_HOME", (env.root() + QStringLiteral("/other-account")).toLocal8Bit());
    const RememberedLogin other = RememberedLogin::load();
    qputenv("XDG_CONFIG_HOME", saved);
    // The user name still comes back from the shared settings, but the password does not.
    QCOMPARE(other.user, QStringLiteral("ana"));
    QCOMPARE(other.password, QString());
}

QTEST_MAIN(TestLogin)
#include "tst_Login.moc"
