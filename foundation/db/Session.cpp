/*
 * Opens and checks a database connection, building its connection string from stored settings when
 * none is given, and shows the server dialog while it reopens one that fails the probe. The
 * helpers catch OrvaneError, so each public function answers with a bool instead of throwing.
 * TestConnection disables the window, opens a closed connection, probes it and, on failure,
 * retries OpenConnection under the dialog. GuardSqlServer closes and reopens until the open
 * succeeds, the error is kErrConnectionClosed, no dialog can be made, or the user declines to try
 * again.
 */
#include "foundation/db/Session.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/db/Connection.h"
#include "foundation/db/ConnectionString.h"
#include "foundation/db/ServerDialogHost.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariant>
#include <optional>

namespace orvane {

namespace {

// Runs the probe; false when it failed. Errors stay in cn.errors() for the caller.
bool probe(Connection &cn)
{
    // The recordset is closed at once: only whether execute threw matters here.
    try {
        Recordset rs = cn.execute(kProbeStatement);
        rs.close();
        return true;
    } catch (const OrvaneError &) {
        return false;
    }
}

// Working means the probe ran, the connection still reports Open and it gathered no errors; a
// throw from state() or errors() counts as not working.
bool isWorking(Connection &cn)
{
    try {
        const bool ran = probe(cn);
        return ran && cn.state() == Connection::Open && cn.errors().isEmpty();
    } catch (const OrvaneError &) {
        return false;
    }
}

// Goes through the property system, so any QObject with an "enabled" property can be passed; a
// null window is skipped.
void setWindowEnabled(QObject *window, bool enabled)
{
    if (window)
        window->setProperty("enabled", enabled);
}

// Invoked only when the window's meta-object declares repaint(), and with a direct connection, so
// the repaint happens before this returns.
void refreshWindow(QObject *window)
{
    if (window && window->metaObject()->indexOfMethod("repaint()") >= 0)
        QMetaObject::invokeMethod(window, "repaint", Qt::DirectConnection);
}

// A state() that throws counts as closed, so the caller goes on to open the connection.
bool isClosed(Connection &cn)
{
    try {
        return cn.state() == Connection::Closed;
    } catch (const OrvaneError &) {
        return true;
    }
}

// Reads one value under kKeyVantora + keyName; a throw from the read becomes nullopt, which
// callers treat like a missing value.
std::optional<QString> connectionPart(const QString &keyName, const char *valueName)
{
    try {
        return ObterValorString(kKeyVantora + keyName, QString::fromLatin1(valueName), std::nullopt);
    } catch (const OrvaneError &) {
        return std::nullopt;
    }
}

} // namespace

bool OpenConnection(Connection &cn, const QString &keyName, QString &connectionString)
{
    // The first missing value ends the call with connectionString still empty, so a later call
    // reads the stored values again.
    if (connectionString.isEmpty()) {
        const auto securityInfo = connectionPart(keyName, "dtSecurityInfo");
        if (!securityInfo)
            return false;
        const auto user = connectionPart(keyName, "dtUser");
        if (!user)
            return false;
        const auto storedPassword = connectionPart(keyName, "dtPassword");
        if (!storedPassword)
            return false;
        const auto catalog = connectionPart(keyName, "dtInitialCatalog");
        if (!catalog)
            return false;
        const auto dataSource = connectionPart(keyName, "dtDataSource");
        if (!dataSource)
            return false;
        // A password that cannot be deciphered is not tried: a wrong one counts as a failed login.
        const std::optional<QString> password = DecipherText(*storedPassword);
        if (!password)
            return false;
        // The built string is written back into the caller's connectionString, so later calls skip
        // the stored values and reuse it.
        connectionString = buildConnectionString({{QStringLiteral("Provider"), QStringLiteral("SQLOLEDB.1")},
                                                  {QStringLiteral("Persist Security Info"), *securityInfo},
                                                  {QStringLiteral("User ID"), *user},
                                                  {QStringLiteral("Password"), *password},
                                                  {QStringLiteral("Initial Catalog"), *catalog},
                                                  {QStringLiteral("Data Source"), *dataSource},
                                                  {QStringLiteral("Connect Timeout"), QStringLiteral("15")}});
    }
    // Reopening a connection that is open but no longer works must really reconnect.
    if (!isClosed(cn)) {
        try {
            cn.close();
        } catch (const OrvaneError &) {
        }
    }
    // Errors from setting the string or opening are dropped; only the final state decides the
    // result.
    try {
        cn.setConnectionString(connectionString);
        cn.open();
    } catch (const OrvaneError &) {
    }
    return !isClosed(cn);
}

bool TestConnection(Connection &cn, const QString &keyName, QObject *window, QString &connectionString,
                    bool keepTrying)
{
    bool result = false;
    setWindowEnabled(window, false);

    // Only a closed connection is opened first; an open one goes straight to the probe.
    if (isClosed(cn))
        OpenConnection(cn, keyName, connectionString);
    const bool working = isWorking(cn);
    refreshWindow(window);

    if (working) {
        result = true;
    } else {
        // The failed probe's errors are cleared before the reopen.
        cn.clearErrors();
        std::unique_ptr<ServerDialog> dialog = createServerDialog();
        if (dialog) {
            // The dialog appears with its button disabled while the first reopen runs.
            dialog->setButtonEnabled(false);
            dialog->showDialog();
        }
        if (!keepTrying) {
            result = OpenConnection(cn, keyName, connectionString);
        } else {
            // Each failed attempt enables the button, waits until the user hides the dialog, then
            // shows it again disabled for the next attempt; the loop ends only on success or when
            // no dialog exists.
            while (!(result = OpenConnection(cn, keyName, connectionString))) {
                // Without a dialog there is nobody to ask, so a retry would only spin.
                if (!dialog)
                    break;
                dialog->setButtonEnabled(true);
                if (!dialog->isDialogVisible())
                    dialog->showDialog();
                dialog->waitUntilHidden();
                dialog->setButtonEnabled(false);
                dialog->showDialog();
            }
        }
        // The dialog is unloaded before the window is enabled again.
        dialog.reset();
    }

    setWindowEnabled(window, true);
    return result;
}

bool GuardSqlServer(Connection &cn)
{
    // A call made while one is already running, such as from events processed during
    // waitUntilHidden, returns true at once instead of opening a second dialog.
    static bool running = false;
    if (running)
        return true;
    running = true;

    bool works = false;
    const Procedure proc{QStringLiteral("DataEnvironment"), QStringLiteral("SqlServer_WillExecute"),
                         ReportRule::NotClosed, ReportText::Description};
    guarded(proc, [&] {
        if (isWorking(cn)) {
            works = true;
            return;
        }
        cn.clearErrors();
        for (;;) {
            // An open but broken connection is closed first, so open() really reconnects.
            if (cn.state() != Connection::Closed)
                cn.close();
            int failure = 0;
            try {
                cn.open();
            } catch (const OrvaneError &e) {
                // The error number decides what follows: 0 means the open succeeded.
                failure = e.number();
            }
            if (failure == 0) {
                works = cn.state() == Connection::Open;
                return;
            }
            // This error ends the retries without asking the user, and works stays false.
            if (failure == kErrConnectionClosed)
                return;
            std::unique_ptr<ServerDialog> dialog = createServerDialog();
            if (!dialog)
                return;
            dialog->showDialog();
            dialog->waitUntilHidden();
            // Read before the reset, because destroying the dialog unloads it.
            const bool again = dialog->tryAgain();
            dialog.reset();
            if (!again)
                return;
        }
    });

    running = false;
    return works;
}

} // namespace orvane
