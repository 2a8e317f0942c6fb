#pragma once

#include <QString>
#include <QStringList>

namespace orvane::admin {

// The commands of orvane-admin. run() returns the process exit code: 0 done,
// 1 failed (the reason on standard error), 2 wrong usage.
int run(const QStringList &arguments);

QString usage();

// Creates empty Licserver.db and Nextrel.db in folder from the SQLite scripts.
// Existing files are replaced only with force; a failed creation leaves no file.
void createDatabases(const QString &folder, bool force);

// Password of the demo technician: ORVANE_DEMO_PASSWORD, else "orvane".
QString demoPassword();
inline const QString kDemoTechnician = QStringLiteral("tecnico");

} // namespace orvane::admin
