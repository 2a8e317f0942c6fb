#include "requests/OptionCatalog.h"

#include "foundation/sqltext/SqlText.h"

namespace orvane {

QString OptionCatalog::table() const
{
    return m_opType == 1 ? QStringLiteral("tbAssist_Problems") : QStringLiteral("tbAssist_Solves");
}

QString OptionCatalog::loadSql() const
{
    return QStringLiteral("SELECT * FROM ") + table() + QStringLiteral(" ORDER BY descrit");
}

QString OptionCatalog::searchSql(const QString &text) const
{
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

QString OptionCatalog::append(const QString &current, const QString &choice, const QDateTime &now) const
{
    const QString line =
        m_opType == 1 ? choice
                      : now.toString(QStringLiteral("dd-MM-yyyy HH:mm")) + QStringLiteral(": ") + choice;
    if (current.isEmpty())
        return line;
    return current + QStringLiteral("\r\n") + line;
}

} // namespace orvane
