#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace orvane {

class Connection;
class LoginPrompt;

// The technician's session: the two database links, what state each is in, and the login.
// The main window shows what it holds; the parts that query a link ask it whether the link
// may be used.
class AppSession : public QObject {
    Q_OBJECT

public:
    enum class Link {
        Main, // cnMain: the call log
        Lic,  // cnLic: everything else
    };
    Q_ENUM(Link)

    enum class LinkState {
        Idle, // not tried yet
        Connecting,
        Up,
        Down, // the connection failed, or was found broken while in use
    };
    Q_ENUM(LinkState)

    enum class LoginState {
        LoggedOut,
        LoggedIn, // kept by later reconnections
        Refused,  // cancelled, or failed three times: the program ends
    };
    Q_ENUM(LoginState)

    explicit AppSession(QObject *parent = nullptr);
    ~AppSession() override;

    Connection &cnMain() { return *m_cnMain; }
    Connection &cnLic() { return *m_cnLic; }
    Connection &connection(Link link);

    LinkState linkState(Link link) const;
    // Up, or being connected: the state in which the header offers no reconnect link and
    // the other parts go ahead with their queries.
    bool isUsable(Link link) const;

    LoginState loginState() const { return m_login; }
    bool loggedIn() const { return m_login == LoginState::LoggedIn; }
    // Logged in with the application database up: the queues can be worked.
    bool canWork() const { return loggedIn() && linkState(Link::Lic) == LinkState::Up; }
    // Whether the session was closed: the program is ending.
    bool isClosed() const { return m_closed; }
    // The user name exactly as typed at the successful login; empty before it.
    QString user() const { return m_user; }

    // Not owned. Without a prompt the login counts as cancelled.
    void setLoginPrompt(LoginPrompt *prompt) { m_prompt = prompt; }
    // Disabled while a connection is tested (its "enabled" property); may be null.
    void setWindow(QObject *window) { m_window = window; }

    // Opens the link again from its connection definition and tests it, showing the server
    // dialog while it retries once. The state goes to Connecting, then Up or Down. Returns
    // whether the link is up. Errors reach the caller.
    bool connectLink(Link link);
    void ConnectMainServer();
    // Connects cnLic and, on the first connection of the run, asks for the login.
    void ConnectLicServer();
    // Whether the technician takes calls at this workstation ("Ligado"): the main server
    // and the call log are needed only then.
    bool takesCalls() const { return m_takesCalls; }
    void setTakesCalls(bool on);

    // What the header's reconnect links run: the main server first when the technician
    // takes calls, then the application database (with the login on its first connection).
    // Returns false when the program ends on the way (login refused, or the session closed).
    bool reconnect();
    // The login, at most three attempts. Returns whether the technician is in.
    bool logIn();
    // Closes cnMain and then cnLic where open, errors ignored; link losses found later are
    // not shown any more.
    void close();

Q_SIGNALS:
    void linkStateChanged(orvane::AppSession::Link link, orvane::AppSession::LinkState state);
    void loginStateChanged(orvane::AppSession::LoginState state);
    void takesCallsChanged(bool on);

private:
    void setLinkState(Link link, LinkState state);
    void setLoginState(LoginState state);
    void watch(Link link);

    std::unique_ptr<Connection> m_cnMain;
    std::unique_ptr<Connection> m_cnLic;
    LinkState m_mainState = LinkState::Idle;
    LinkState m_licState = LinkState::Idle;
    LoginState m_login = LoginState::LoggedOut;
    QString m_user;
    LoginPrompt *m_prompt = nullptr;
    QObject *m_window = nullptr;
    bool m_closed = false;
    bool m_takesCalls = false;
};

} // namespace orvane
