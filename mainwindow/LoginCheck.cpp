#include "mainwindow/LoginCheck.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/db/Connection.h"
#include "foundation/sqltext/SqlText.h"

#include <sodium.h>

namespace orvane {

namespace {
const QString kValueUser = QStringLiteral("username");
const QString kValuePassword = QStringLiteral("password");
} // namespace

QString LoginCheck::userQuery(const QString &user)
{
    return QStringLiteral("SELECT * FROM tbUsers WHERE username = ") + SqlValue(user, SqlText);
}

LoginCheck::Result LoginCheck::check(Connection &cn, const QString &user, const QString &password)
{
    Recordset rs = cn.execute(userQuery(user));
    if (rs.eof()) {
        rs.close();
        return NoSuchUser;
    }
    const bool ok = passwordMatches(rs.field(QStringLiteral("password")), password);
    rs.close();
    return ok ? Accepted : WrongPassword;
}

bool LoginCheck::passwordMatches(const QVariant &stored, const QString &typed)
{
    if (stored.isNull() || !stored.isValid())
        return false;
    const QByteArray a = stored.toString().toUtf8();
    const QByteArray b = typed.toUtf8();
    if (a.size() != b.size())
        return false;
    return a.isEmpty() || sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

RememberedLogin RememberedLogin::load()
{
    RememberedLogin r;
    r.user = ObterValorString(kKeyOrvane, kValueUser, QString()).value_or(QString());
    const QString stored = ObterValorString(kKeyOrvane, kValuePassword, QString()).value_or(QString());
    r.password = DecipherText(stored).value_or(QString());
    return r;
}

void RememberedLogin::store(const QString &user, const QString &password)
{
    // A password that cannot be enciphered is not remembered, and neither is the user it
    // belongs to: an empty value would erase the old pair's password.
    // The user's own key: another account on this machine cannot read it back.
    const std::optional<QString> enciphered = EncipherText(password, nullptr, CipherKey::User);
    if (!enciphered)
        return;
    DefinirValorString(kKeyOrvane, kValueUser, user);
    DefinirValorString(kKeyOrvane, kValuePassword, *enciphered);
}

} // namespace orvane
