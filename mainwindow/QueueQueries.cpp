#include "mainwindow/QueueQueries.h"

#include "foundation/sqltext/SqlText.h"

namespace orvane {

namespace {

// End of today on the server's clock, as the queues compare it.
const QString kEndOfToday = QStringLiteral(
    "CONVERT(DATETIME, CAST(YEAR(GETDATE()) as varchar) + '-' + CAST(MONTH(GETDATE()) as varchar) "
    "+ '-' + CAST(DAY(GETDATE()) as varchar) + ' 23:59:59',102)");
const QString kNotSoftware = QStringLiteral("(software is null OR software = 0)");
const QString kNotPresent = QStringLiteral("(presente is null OR presente = 0)");
const QString kSelect = QStringLiteral("SELECT * FROM vwAssist_software WHERE ");
const QString kCount = QStringLiteral("SELECT COUNT(*) as no FROM vwAssist_software WHERE ");
const QString kOrder = QStringLiteral(" ORDER BY data_limite");

} // namespace

QString QueueQueries::designCaption(int tab)
{
    if (tab == 3)
        return QStringLiteral("Os meus pendentes ");
    return tag(tab);
}

QString QueueQueries::tag(int tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("Pedidos Pendentes");
    case 2:
        return QStringLiteral("Pedidos Agendados");
    case 3:
        return QStringLiteral("Os meus pendentes");
    case 4:
        return QStringLiteral("Pendentes em Terceiros");
    case 5:
        return QStringLiteral("Pendentes de Software");
    case 6:
        return QStringLiteral("Máquinas Presentes");
    case 7:
        return QStringLiteral("Assistências Concluídas");
    case 8:
        return QStringLiteral("Estatística Diária");
    }
    return QString();
}

std::optional<QString> QueueQueries::listQuery(int tab, const QString &displayName)
{
    switch (tab) {
    case 1:
        return kSelect + QStringLiteral("(date_agendado <= ") + kEndOfToday +
               QStringLiteral(" OR date_agendado is null) AND closed = 0 AND ") + kNotSoftware +
               QStringLiteral(" AND ") + kNotPresent + kOrder;
    case 2:
        return kSelect + QStringLiteral("date_agendado >= ") + kEndOfToday +
               QStringLiteral(" AND closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") + kNotPresent +
               kOrder;
    case 3:
        return kSelect + QStringLiteral("closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") +
               kNotPresent + QStringLiteral(" AND tecnico = ") + SqlValue(displayName, SqlTextNotNull) +
               kOrder;
    case 4:
        return kSelect + QStringLiteral("closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") +
               kNotPresent + QStringLiteral(" AND terceiros <> 0") + kOrder;
    case 5:
        return kSelect + QStringLiteral("closed = 0 AND software <> 0 AND ") + kNotPresent + kOrder;
    case 6:
        return kSelect + QStringLiteral("closed = 0 AND presente <> 0 AND ") + kNotSoftware + kOrder;
    case 7:
        return QStringLiteral(
            "SELECT TOP 50 * FROM vwAssist_software WHERE closed <> 0 ORDER BY data_limite DESC");
    }
    return std::nullopt;
}

std::optional<QString> QueueQueries::counterQuery(int tab, const QString &displayName)
{
    switch (tab) {
    case 1:
        // Two spaces after WHERE: the statement is kept as the servers have always seen it.
        return kCount + QStringLiteral(" date_reported <= ") + kEndOfToday +
               QStringLiteral(" AND closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") + kNotPresent;
    case 2:
        return kCount + QStringLiteral("date_reported > ") + kEndOfToday +
               QStringLiteral(" AND closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") + kNotPresent;
    case 3:
        return kCount + QStringLiteral("closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") +
               kNotPresent + QStringLiteral(" AND tecnico = ") + SqlValue(displayName, SqlTextNotNull);
    case 4:
        return kCount + QStringLiteral("closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") +
               kNotPresent + QStringLiteral(" AND terceiros <> 0 ");
    case 5:
        return kCount + QStringLiteral("closed = 0 AND software <> 0 AND ") + kNotPresent;
    case 6:
        return kCount + QStringLiteral("closed = 0 AND ") + kNotSoftware +
               QStringLiteral(" AND presente <> 0 ");
    }
    return std::nullopt;
}

QString QueueQueries::countedCaption(const QString &tag, const QVariant &count)
{
    const QString n = count.isNull() ? QStringLiteral("0") : count.toString();
    return tag + QStringLiteral(" (") + n + QLatin1Char(')');
}

QString QueueQueries::rowQuery(int assistId)
{
    return QStringLiteral("SELECT * FROM vwAssist_software WHERE assist_id = ") + QString::number(assistId);
}

QString QueueQueries::searchQuery(const QString &typed)
{
    return QStringLiteral("SELECT * FROM vwAssist WHERE assist_id = ") + SqlValue(typed, SqlNumber);
}

QString QueueQueries::searchButtonQuery(const QString &typed)
{
    return QStringLiteral("SELECT * FROM tbAssist WHERE assist_id = ") + SqlValue(typed, SqlNumber);
}

} // namespace orvane
