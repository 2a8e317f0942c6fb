#pragma once

struct sqlite3;

namespace orvane {

// Installs the functions that translated T-SQL calls (tsql_add, tsql_getdate, ...).
// Returns false when SQLite refused one of them.
bool registerTsqlFunctions(sqlite3 *db);

} // namespace orvane
