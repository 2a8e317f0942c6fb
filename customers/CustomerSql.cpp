/*
 * Builds the statements behind the customer windows' drop-down lists, creates a bare customer row
 * and reads back its key, and turns a list statement's result into key and text entries. The list
 * reading uses the shared fill's error reporting.
 */
#include "customers/CustomerSql.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"

namespace orvane::CustomerSql {

QString eventsList()
{
    return QStringLiteral("SELECT * FROM tbUtilizadores_Accoes ORDER BY descrit");
}

QString usersList(int clienteMainId)
{
    return QStringLiteral("SELECT utilizador_id, descrit FROM tbUtilizadores WHERE cliente_main_id = ") +
           QString::number(clienteMainId) + QStringLiteral(" ORDER BY descrit");
}

QString computersList(int clienteMainId)
{
    return QStringLiteral(
               "SELECT posto_id, CASE WHEN host is null AND ip is null THEN '' WHEN host is not null "
               "AND ip is null THEN host WHEN host is not null AND ip is not null THEN host + ' (' + ip "
               "+ ')' END as host_comleto FROM tbClients WHERE cliente_main_id = ") +
           QString::number(clienteMainId) + QStringLiteral(" ORDER BY host_comleto");
}

QString emailsList(int clienteMainId)
{
    return QStringLiteral("SELECT email_id, email FROM tbEmails WHERE cliente_main_id = ") +
           QString::number(clienteMainId) + QStringLiteral(" ORDER BY email");
}

int insertCustomerRow(Connection &cn, const QString &table, int clienteMainId)
{
    cn.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (cliente_main_id) VALUES (") +
               QString::number(clienteMainId) + QStringLiteral(")"));
    // @@Identity is the last identity made on this connection, so it must run on the same
    // connection right after the INSERT.
    Recordset rs = cn.execute(QStringLiteral("SELECT @@Identity as last"));
    int key = 0;
    if (!rs.eof())
        key = rs.field(QStringLiteral("last")).toInt();
    rs.close();
    // This also covers an empty result, where key stays 0.
    if (key <= 0)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("The server gave no key for the new row of ") + table);
    return key;
}

std::optional<QList<ListRow>> listRows(Connection &cn, const QString &sql, const QString &textColumn,
                                       const QString &idColumn)
{
    // Reported as the shared list fill reports, so a failing list reads the same everywhere.
    Procedure proc{QStringLiteral("modControlFill"), QStringLiteral("ControlFill"), ReportRule::Filtered,
                   ReportText::Description};
    proc.component = QStringLiteral("ControlFill");
    proc.application = QStringLiteral("ControlFill");
    QList<ListRow> rows;
    // Set only once execute has returned, so a statement that fails leaves it false and the caller
    // gets nullopt. A failure while reading rows keeps the entries read so far.
    bool ran = false;
    guarded(proc, [&] {
        Recordset rs = cn.execute(sql);
        ran = true;
        // The columns are asked for only when there is a row, so an empty result gives an empty
        // list.
        const QStringList columns = rs.eof() ? QStringList() : rs.columns();
        if (columns.contains(textColumn, Qt::CaseSensitive) &&
            columns.contains(idColumn, Qt::CaseSensitive)) {
            for (; !rs.eof(); rs.moveNext()) {
                const QVariant text = rs.field(textColumn);
                const QVariant id = rs.field(idColumn);
                // A row with a null text or key is skipped rather than shown with a blank or a key
                // of 0.
                if (!text.isNull() && !id.isNull())
                    rows.append({wholeNumber(id), text.toString()});
            }
        }
        rs.close();
    });
    if (!ran)
        return std::nullopt;
    return rows;
}

} // namespace orvane::CustomerSql
