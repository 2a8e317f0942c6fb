#pragma once

#include <QString>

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

} // namespace orvane
