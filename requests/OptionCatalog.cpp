/*
 * Builds the SQL for one catalogue, picked by the type given at construction, and runs it on a
 * Connection the caller passes in. search reads rows into Options, add inserts a row and reads
 * back its new number, and remove deletes by number. append only builds the editor's text and
 * touches no database.
 */
#include "requests/OptionCatalog.h"

#include "foundation/db/Connection.h"
#include "foundation/sqltext/SqlText.h"

namespace orvane {

QString OptionCatalog::table() const
{
    // Type 1 reads problems; any other type reads solutions.
    return m_opType == 1 ? QStringLiteral("tbAssist_Problems") : QStringLiteral("tbAssist_Solves");
}

QString OptionCatalog::loadSql() const
{
    return QStringLiteral("SELECT * FROM ") + table() + QStringLiteral(" ORDER BY descrit");
}

QString OptionCatalog::searchSql(const QString &text) const
{
    // An empty text falls back to the unfiltered, sorted load.
    if (text.isEmpty())
        return loadSql();
    return QStringLiteral("SELECT * FROM ") + table() + QStringLiteral(" WHERE descrit like ") +
           SqlValue(text, SqlLike) + QStringLiteral(" ORDER BY descrit");
}

QString OptionCatalog::insertSql(const QString &text) const
{
    return QStringLiteral("INSERT INTO ") + table() + QStringLiteral(" (descrit) VALUES (") +
           SqlValue(text, SqlTextNotNull) + QStringLiteral(")");
}

QString OptionCatalog::deleteSql(int id) const
{
    return QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE problem_id = ") +
           QString::number(id);
}

QList<OptionCatalog::Option> OptionCatalog::search(Connection &cn, const QString &text) const
{
    QList<Option> options;
    Recordset rs = cn.execute(searchSql(text));
    for (; !rs.eof(); rs.moveNext())
        options.append(
            {rs.field(QStringLiteral("descrit")).toString(), rs.field(QStringLiteral("problem_id"))});
    rs.close();
    return options;
}

OptionCatalog::Option OptionCatalog::add(Connection &cn, const QString &text) const
{
    cn.execute(insertSql(text));
    // The new row's number is asked of the same connection right after the insert; when no row
    // comes back, the Option's id is null.
    Recordset rs = cn.execute(QStringLiteral("SELECT @@Identity as last"));
    const QVariant last = rs.eof() ? QVariant() : rs.field(QStringLiteral("last"));
    rs.close();
    return {text, last};
}

void OptionCatalog::remove(Connection &cn, int id) const
{
    cn.execute(deleteSql(id));
}

QString OptionCatalog::append(const QString &current, const QString &choice, const QDateTime &now) const
{
    // For example, the problems "Sem rede" then "Sem som" give "Sem rede\r\nSem som". A solution
    // line starts with the time as dd-MM-yyyy HH:mm, followed by ": ".
    const QString line =
        m_opType == 1 ? choice
                      : now.toString(QStringLiteral("dd-MM-yyyy HH:mm")) + QStringLiteral(": ") + choice;
    if (current.isEmpty())
        return line;
    return current + QStringLiteral("\r\n") + line;
}

} // namespace orvane
