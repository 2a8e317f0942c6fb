#pragma once

#include <QString>

namespace orvane {

// The two built-in connection definitions: the main database (call log) and the
// application database (everything else).
enum class DataDefinition { SqlServer, LicServer };

// Deployment values shared by both definitions: "Provider" ("SQLite", the default, or
// "SQLOLEDB.1"), "DataSource" (server host), "UserID", "Password" (enciphered with
// EncipherText) and "SqliteFolder".
inline const QString kKeyDatabase = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");

// "Provider=SQLite;Data Source=<folder>/Nextrel.db" (or Licserver.db) by default;
// with the SQL Server provider the ADO form with Initial Catalog Nextrel or Licserver.
// Throws OrvaneError when the stored password cannot be deciphered.
QString DefinitionConnectionString(DataDefinition d);
// The "SqliteFolder" setting, else the common application data + "/Nextrel Software/Data".
QString EmbeddedDatabaseFolder();
QString EmbeddedDatabaseFile(DataDefinition d);

} // namespace orvane
