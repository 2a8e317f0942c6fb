// Connection strings: any text is parsed or refused, never a crash; what parses builds back
// to the same pairs; and values, whatever they hold, come back as the same values under the
// same keys, so no value can add or change a key.
#include "foundation/db/ConnectionString.h"
#include "fuzz/FuzzSupport.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const ConnectionTarget target = parseConnectionString(text);
    if (const std::optional<ConnectionPairs> pairs = parseConnectionPairs(text)) {
        fuzz::require(target.kind != ConnectionTarget::Unknown || !target.problem.isEmpty(),
                      "a refusal says why", text);
        fuzz::require(parseConnectionPairs(buildConnectionString(*pairs)) == pairs, "parsed pairs build back",
                      text);
    }

    // The input as the values of a SQL Server login, split at control character 1.
    const QStringList values = text.split(QChar(u'\x01'));
    const ConnectionPairs login{{QStringLiteral("Provider"), QStringLiteral("SQLOLEDB.1")},
                                {QStringLiteral("Password"), values.value(0)},
                                {QStringLiteral("User ID"), values.value(1)},
                                {QStringLiteral("Initial Catalog"), values.value(2)},
                                {QStringLiteral("Data Source"), values.value(3)}};
    const QString built = buildConnectionString(login);
    fuzz::require(parseConnectionPairs(built) == login, "values come back under their own keys", built);

    // What reaches the driver: the password either goes whole into its own attribute or the
    // string is refused.
    const ConnectionTarget odbc = parseConnectionString(built);
    if (odbc.kind == ConnectionTarget::SqlServer) {
        const std::optional<QString> pwd = odbcValue(values.value(0));
        fuzz::require(pwd.has_value() &&
                          odbc.odbcConnectString.contains(QStringLiteral(";PWD=") + *pwd + u';'),
                      "the password is one attribute", odbc.odbcConnectString);
    } else {
        fuzz::require(!odbc.problem.isEmpty(), "a refused login says why", built);
    }
    return 0;
}
