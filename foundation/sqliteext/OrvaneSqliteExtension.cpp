// The collation and functions of our database files for any program that uses SQLite
// (the sqlite3 shell: ".load orvanesqlite"), so standard tools can check and dump them.
#include "foundation/db/SqliteFunctions.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int
sqlite3_orvanesqlite_init(sqlite3 *db, char **error, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    if (orvane::registerTsqlFunctions(db))
        return SQLITE_OK;
    if (error)
        *error = sqlite3_mprintf("the OrvaneManager collation and functions could not be registered");
    return SQLITE_ERROR;
}
