#pragma once

#include <QString>
#include <QVariant>

namespace orvane {

class Connection;

// The technician's login against tbUsers, and the login remembered between runs.
class LoginCheck {
public:
    enum Result { NoSuchUser, WrongPassword, Accepted };

    // Runs the tbUsers look-up on cn; throws what the connection throws.
    static Result check(Connection &cn, const QString &user, const QString &password);

    // Exact, case-sensitive, in time that does not depend on where the texts differ.
    // A null stored password never matches.
    static bool passwordMatches(const QVariant &stored, const QString &typed);

    static QString userQuery(const QString &user);
};

// "username" and the enciphered "password" of the last successful login.
struct RememberedLogin {
    QString user;
    QString password; // deciphered

    static RememberedLogin load();
    static void store(const QString &user, const QString &password);
};

} // namespace orvane
