#pragma once

#include <QString>

class QObject;

namespace orvane {

class Connection;

inline const QString kProbeStatement = QStringLiteral("SELECT @@TRANCOUNT as flTrans");

// Opens cn with connectionString; when that is empty, builds it from the "dt..." values
// under "HKEY_LOCAL_MACHINE\SOFTWARE\Vantora\" + keyName and hands it back. Errors are
// ignored; the result is whether the connection ended open.
bool OpenConnection(Connection &cn, const QString &keyName, QString &connectionString);

// Makes sure cn works, showing the server dialog while it retries. window (may be null)
// is disabled meanwhile through its "enabled" property. With keepTrying the user is
// asked again until a connection succeeds. Errors are ignored.
bool TestConnection(Connection &cn, const QString &keyName, QObject *window, QString &connectionString,
                    bool keepTrying);

// Runs before a command on the main database definition's own connection: probes it and,
// when it does not work, reopens it, asking the user through the server dialog whether to
// try again. Returns whether the connection works afterwards.
bool GuardSqlServer(Connection &cn);

} // namespace orvane
