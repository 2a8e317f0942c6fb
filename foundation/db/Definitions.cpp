#include "foundation/db/Definitions.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/db/ConnectionString.h"
#include "foundation/errors/OrvaneError.h"

namespace orvane {

namespace {

// A null default keeps an absent value out of the shadow file; blank counts as absent.
QString setting(const QString &name, const QString &fallback)
{
    const std::optional<QString> value = ObterValorString(kKeyDatabase, name, std::nullopt);
    if (!value || value->trimmed().isEmpty())
        return fallback;
    return value->trimmed();
}

QString catalog(DataDefinition d)
{
    return d == DataDefinition::SqlServer ? QStringLiteral("Nextrel") : QStringLiteral("Licserver");
}

bool usesSqlServer()
{
    return setting(QStringLiteral("Provider"), QStringLiteral("SQLite"))
        .startsWith(QStringLiteral("SQLOLEDB"), Qt::CaseInsensitive);
}

bool usesPostgres()
{
    return setting(QStringLiteral("Provider"), QString())
               .compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString EmbeddedDatabaseFolder()
{
    return setting(QStringLiteral("SqliteFolder"),
                   SpecialFolder(kFolderCommonAppData) + QStringLiteral("/Nextrel Software/Data"));
}

QString EmbeddedDatabaseFile(DataDefinition d)
{
    return EmbeddedDatabaseFolder() + QLatin1Char('/') + catalog(d) + QStringLiteral(".db");
}

QString DefinitionConnectionString(DataDefinition d)
{
    if (usesPostgres()) {
        // No password stored: the server knows the workstation's user (a Unix socket, or a
        // password file of the user's own).
        const std::optional<QString> stored =
            ObterValorString(kKeyDatabase, QStringLiteral("Password"), std::nullopt);
        QString password;
        if (stored && !stored->trimmed().isEmpty()) {
            QString problem;
            const std::optional<QString> plain = DecipherText(*stored, &problem);
            if (!plain)
                throw OrvaneError(
                    kErrInternal,
                    QStringLiteral("A palavra-passe da base de dados não pode ser decifrada: ") + problem);
            password = *plain;
        }
        const QString prefix = setting(QStringLiteral("DatabasePrefix"), QString());
        return postgresConnectionString(setting(QStringLiteral("DataSource"), QStringLiteral("localhost")),
                                        prefix + catalog(d), setting(QStringLiteral("UserID"), QString()),
                                        password);
    }
    if (!usesSqlServer())
        return sqliteConnectionString(EmbeddedDatabaseFile(d));

    // The password is never stored in the clear and there is no built-in login.
    const std::optional<QString> stored =
        ObterValorString(kKeyDatabase, QStringLiteral("Password"), std::nullopt);
    QString problem;
    const std::optional<QString> password = DecipherText(stored.value_or(QString()), &problem);
    // Sending an empty password instead would only add a failed login on the server.
    if (!password)
        throw OrvaneError(kErrInternal,
                          QStringLiteral("A palavra-passe da base de dados não pode ser decifrada: ") +
                              problem);
    return buildConnectionString({{QStringLiteral("Provider"), QStringLiteral("SQLOLEDB.1")},
                                  {QStringLiteral("Password"), *password},
                                  {QStringLiteral("Persist Security Info"), QStringLiteral("True")},
                                  {QStringLiteral("User ID"), setting(QStringLiteral("UserID"), QString())},
                                  {QStringLiteral("Initial Catalog"), catalog(d)},
                                  {QStringLiteral("Data Source"),
                                   setting(QStringLiteral("DataSource"), QStringLiteral("localhost"))}}) +
           QLatin1Char(';'); // the definition's own text ends so
}

} // namespace orvane
