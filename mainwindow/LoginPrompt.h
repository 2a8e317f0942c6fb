#pragma once

#include <QString>
#include <functional>
#include <utility>

namespace orvane {

struct LoginAnswer {
    bool cancelled = false;
    QString user;
    QString password;
};

// Asks the technician for a user name and password. The login window answers it in the
// program; tests answer from a script.
class LoginPrompt {
public:
    virtual ~LoginPrompt() = default;
    // Shown modally, filled with the proposals; returns what was typed or that it was cancelled.
    virtual LoginAnswer askLogin(const QString &proposedUser, const QString &proposedPassword) = 0;
};

// A prompt answered by a function, for callers that log in without a person (load runs,
// benches).
class FunctionLoginPrompt : public LoginPrompt {
public:
    using Function = std::function<LoginAnswer(const QString &proposedUser, const QString &proposedPassword)>;
    explicit FunctionLoginPrompt(Function f) : m_f(std::move(f)) {}
    LoginAnswer askLogin(const QString &user, const QString &password) override
    {
        return m_f(user, password);
    }

private:
    Function m_f;
};

} // namespace orvane
