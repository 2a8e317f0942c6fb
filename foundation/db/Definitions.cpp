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
