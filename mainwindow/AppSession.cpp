/*
 * Holds the two database links and the login, and turns what happens to them into states that the
 * window follows through three signals. A link's state changes only through setLinkState:
 * connectLink sets Connecting and then Up or Down, and a deferred lost-connection handler sets
 * Down. reconnect tries the main link first, but only when calls are taken, and then the
 * application link. An application link that comes up with no login yet leads into logIn. close
 * marks the session ended before anything else, so handlers and reconnect runs after it stop
 * without changing state.
 */
#include "mainwindow/AppSession.h"

#include "foundation/db/Connection.h"
#include "foundation/db/Definitions.h"
#include "foundation/db/Session.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "mainwindow/LoginCheck.h"
#include "mainwindow/LoginPrompt.h"
#include "mainwindow/SessionUser.h"

#include <QTimer>

namespace orvane {

namespace {

const QString kLoginTitle = QStringLiteral("Login Orvane");
constexpr int kLoginAttempts = 3;

// The connect procedures have always reported as part of the main window.
const ProcedureNames proc(QStringLiteral("frmMain"), ReportRule::Filtered);

} // namespace

AppSession::AppSession(QObject *parent)
    : QObject(parent), m_cnMain(std::make_unique<Connection>()), m_cnLic(std::make_unique<Connection>())
{
    // Both handlers are installed once, here. connectLink reopens the same Connection objects, so
    // the handlers stay attached.
    watch(Link::Main);
    watch(Link::Lic);
}

AppSession::~AppSession() = default;

Connection &AppSession::connection(Link link)
{
    return link == Link::Main ? *m_cnMain : *m_cnLic;
}

AppSession::LinkState AppSession::linkState(Link link) const
{
    return link == Link::Main ? m_mainState : m_licState;
}

bool AppSession::isUsable(Link link) const
{
    const LinkState state = linkState(link);
    return state == LinkState::Connecting || state == LinkState::Up;
}

void AppSession::setLinkState(Link link, LinkState state)
{
    (link == Link::Main ? m_mainState : m_licState) = state;
    // Emitted even when the state is unchanged, so a repeated Up or Down reaches the header again.
    Q_EMIT linkStateChanged(link, state);
}

void AppSession::setLoginState(LoginState state)
{
    m_login = state;
    Q_EMIT loginStateChanged(state);
}

// A link found broken while in use goes down at once, so the technician sees why actions
// fail and has the link that reconnects (with the server dialog).
void AppSession::watch(Link link)
{
    connection(link).setLostHandler([this, link] {
        // The state change is queued to the event loop instead of being made inside the handler.
        // By the time it runs, a closed session or a link already open again leaves the state as
        // it is.
        QTimer::singleShot(0, this, [this, link] {
            if (m_closed || connection(link).isOpen())
                return;
            setLinkState(link, LinkState::Down);
        });
    });
}

bool AppSession::connectLink(Link link)
{
    setLinkState(link, LinkState::Connecting);
    // The same object is opened again, so that windows holding the connection keep a live one.
    Connection &cn = connection(link);
    QString cs = DefinitionConnectionString(link == Link::Main ? DataDefinition::SqlServer
                                                               : DataDefinition::LicServer);
    try {
        // A failure to close the old connection does not stop the new attempt.
        cn.close();
    } catch (const OrvaneError &) {
    }
    cn.clearErrors();
    cn.setConnectionString(cs);
    // The link is Up only if this test passes; any other result leaves it Down.
    const bool up = TestConnection(cn, QString(), m_window, cs, false);
    setLinkState(link, up ? LinkState::Up : LinkState::Down);
    return up;
}

void AppSession::ConnectMainServer()
{
    guarded(proc("ConnectMainServer"), [this] {
        BusyCursor busy;
        connectLink(Link::Main);
    });
}

void AppSession::ConnectLicServer()
{
    guarded(proc("ConnectLicServer"), [this] {
        bool up = false;
        {
            BusyCursor busy;
            up = connectLink(Link::Lic);
        }
        // The login window is not shown under the hourglass.
        if (up && !loggedIn())
            logIn();
    });
}

void AppSession::setTakesCalls(bool on)
{
    // Only a real change is stored and signalled.
    if (on == m_takesCalls)
        return;
    m_takesCalls = on;
    Q_EMIT takesCallsChanged(on);
}

bool AppSession::reconnect()
{
    bool goesOn = false;
    guarded(proc("Timer2_Timer"), [&] {
        if (m_takesCalls)
            ConnectMainServer();
        // A session closed during the main link's attempt goes no further.
        if (m_closed)
            return;
        ConnectLicServer();
        // Refused covers both a cancelled login and three failed checks, and either one ends the
        // run.
        goesOn = !m_closed && m_login != LoginState::Refused;
    });
    return goesOn;
}

bool AppSession::logIn()
{
    // attempts counts finished checks. Wrong answers on passes 0, 1 and 2 each continue; on the
    // fourth pass attempts is 3 and the login is Refused. A cancel on any pass ends the login at
    // once.
    for (int attempts = 0;; ++attempts) {
        if (attempts >= kLoginAttempts) {
            setLoginState(LoginState::Refused);
            return false;
        }
        // Loaded again on each pass. Only a successful login stores a new pair, so every retry
        // proposes the same user and password.
        const RememberedLogin remembered = RememberedLogin::load();
        const QString proposed = remembered.user.isEmpty() ? Get_UserName() : remembered.user;
        const LoginAnswer answer =
            m_prompt ? m_prompt->askLogin(proposed, remembered.password) : LoginAnswer{true, {}, {}};
        if (answer.cancelled) {
            setLoginState(LoginState::Refused);
            return false;
        }
        // The check runs on cnLic whatever that link's state is. An error from the look-up leaves
        // logIn without a state change.
        switch (LoginCheck::check(*m_cnLic, answer.user, answer.password)) {
        case LoginCheck::NoSuchUser:
            ui().message(QStringLiteral("O utilizador indicado não existe."), MsgIcon::Information,
                         kLoginTitle);
            continue;
        case LoginCheck::WrongPassword:
            ui().message(QStringLiteral("A palavra-passe indicada não está correcta."), MsgIcon::Information,
                         kLoginTitle);
            continue;
        case LoginCheck::Accepted:
            break;
        }
        RememberedLogin::store(answer.user, answer.password);
        m_user = answer.user;
        setLoginState(LoginState::LoggedIn);
        return true;
    }
}

void AppSession::close()
{
    // Set before anything is closed, so a lost handler that runs after this point does nothing.
    m_closed = true;
    for (Connection *cn : {m_cnMain.get(), m_cnLic.get()}) {
        try {
            if (cn->state() == Connection::Open)
                cn->close();
        } catch (const OrvaneError &) {
            // Closing is best effort: the program is ending.
        }
    }
}

} // namespace orvane
