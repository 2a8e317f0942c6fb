/*
 * Connects to SQL Server through Qt's QODBC driver and sends each statement unchanged through the
 * shared Qt execution path. isBroken sorts errors into a lost link versus an ordinary failed
 * statement, first by native code, then by phrases in the message text.
 */
#include "foundation/db/OdbcLink.h"

#include "foundation/db/ConnectionString.h"

namespace orvane {

void OdbcLink::openLink(const ConnectionTarget &target)
{
    QSqlDatabase &db = addDatabase(QStringLiteral("QODBC"));
    // QODBC takes the whole ODBC connect string as the database name.
    db.setDatabaseName(target.odbcConnectString);
    db.setConnectOptions(target.odbcConnectOptions);
    if (!db.open())
        failOpen(qtErrorText(db.lastError()));
}

void OdbcLink::execute(const QString &tsql, Recordset::Impl &rs, qint64 *affected)
{
    executeQt(tsql, rs, affected);
}

// FreeTDS reports a dropped server link with these client message numbers.
bool OdbcLink::isBroken(const QSqlError &e) const
{
    static const QStringList codes = {QStringLiteral("20003"), QStringLiteral("20004"),
                                      QStringLiteral("20006"), QStringLiteral("20047"),
                                      QStringLiteral("20017"), QStringLiteral("20009")};
    if (codes.contains(e.nativeErrorCode()))
        return true;
    // Database and driver text are joined so a phrase in either one matches.
    const QString t = e.databaseText() + QLatin1Char(' ') + e.driverText();
    return t.contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("server failed"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("connection is dead"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("08S01"));
}

} // namespace orvane
