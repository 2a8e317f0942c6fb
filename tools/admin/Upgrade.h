#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace orvane::admin {

// Brings the embedded databases of folder made by an earlier build to the current schema:
// each is rebuilt from the schema scripts with every row copied over, checked, and put in
// place with one rename, so the database file is never missing; the earlier file stays
// beside it as "<name>.before-upgrade". Refuses (throws OrvaneError naming the file, with
// nothing changed) while another program has the file open, when it holds tables or
// columns this build does not know, or when it is not one of our databases. Returns one
// line per file.
QStringList upgradeDatabases(const QString &folder);

// For tests: called at each step of an upgrade that changes files ("built", "linked",
// "replaced"), so a test can stop the process there as a crash would.
void setUpgradeStepHook(std::function<void(const char *step)> hook);

} // namespace orvane::admin
