#pragma once

#include <QString>
#include <QStringList>

namespace orvane::admin {

// Brings the embedded databases of folder made by an earlier build to the current schema:
// each is rebuilt from the schema scripts with every row copied over, checked, and put in
// place; the old file stays beside it as "<name>.before-upgrade". Returns one line per file.
QStringList upgradeDatabases(const QString &folder);

} // namespace orvane::admin
