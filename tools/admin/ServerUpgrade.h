#pragma once

#include "foundation/db/PgSetup.h"

#include <QString>
#include <QStringList>

namespace orvane::admin {

// Brings the two databases of a server made by an earlier build (<prefix>Nextrel,
// <prefix>Licserver) to the current schema, each in one transaction: its tables and views
// move aside into the schema orvane_before_upgrade, which is kept, the current schema is
// made on the current helper functions (made again in the same transaction), every row is
// copied over and counted. Refuses (throws OrvaneError, nothing changed) while another
// session uses the database, or when it holds tables or columns this build does not know.
// Returns one line per database.
QStringList upgradeServerDatabases(const PgServer &server, const QString &prefix);

} // namespace orvane::admin
