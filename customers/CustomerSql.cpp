#include "customers/CustomerSql.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/ListFill.h"

#include <QComboBox>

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
    Recordset rs = cn.execute(QStringLiteral("SELECT @@Identity as last"));
    int key = 0;
    if (!rs.eof())
        key = rs.field(QStringLiteral("last")).toInt();
    rs.close();
    if (key <= 0)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("The server gave no key for the new row of ") + table);
    return key;
}

void refillAndSelect(QComboBox *combo, const QString &sql, const QString &textColumn, const QString &idColumn,
                     Connection &cn, int selectId)
{
    ControlFill(combo, sql, textColumn, idColumn, cn, true);
    // Qt selects the first entry added to an empty box; a refilled list starts unselected.
    combo->setCurrentIndex(-1);
    SetControlValue(combo, selectId, FieldGeneral);
}

} // namespace orvane::CustomerSql
