#pragma once

struct sqlite3;

namespace orvane {

// The collation every text column of the embedded schema uses: the server's default
// (case-insensitive, accent-sensitive, trailing blanks ignored).
inline constexpr const char *kTsqlCollation = "CI_AS";

// Installs the functions that translated T-SQL calls (tsql_add, tsql_getdate, ...), T-SQL's
// LIKE and the collation. Any program that opens our database files must call it first.
// Returns false when SQLite refused one of them.
bool registerTsqlFunctions(sqlite3 *db);

} // namespace orvane
