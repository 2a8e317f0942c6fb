/*
 * Builds the SQL text the queue tabs use: tab captions, one condition per open queue shared by its
 * list and its counter, the closed list, single-row lookups, the search and the technician list.
 * Text typed by the user or taken from the session passes through SqlValue; numbers are formatted
 * with QString::number.
 */
#include "mainwindow/QueueQueries.h"

#include "foundation/sqltext/SqlText.h"

namespace orvane {

namespace {

// End of today on the server's clock, as the queues compare it.
const QString kEndOfToday = QStringLiteral(
    "CONVERT(DATETIME, CAST(YEAR(GETDATE()) as varchar) + '-' + CAST(MONTH(GETDATE()) as varchar) "
    "+ '-' + CAST(DAY(GETDATE()) as varchar) + ' 23:59:59',102)");
// A null flag counts as zero, just as an explicit 0 does.
const QString kNotSoftware = QStringLiteral("(software is null OR software = 0)");
const QString kNotPresent = QStringLiteral("(presente is null OR presente = 0)");
const QString kSelect = QStringLiteral("SELECT * FROM vwAssist_software WHERE ");
const QString kCount = QStringLiteral("SELECT COUNT(*) as no FROM vwAssist_software WHERE ");
const QString kOrder = QStringLiteral(" ORDER BY data_limite");

} // namespace

// Differs from tag() only for tab 3, by a trailing space.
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
    // Any tab outside 1 to 8 gets an empty string.
    return QString();
}

// The condition of each open queue. The list and its counter share it, so that a caption
// never counts rows its list does not show.
std::optional<QString> QueueQueries::queueCondition(int tab, const QString &displayName)
{
    // Tabs 1 to 4 exclude rows flagged as software or present, tab 5 takes only software rows and
    // tab 6 only present ones. Every tab requires closed = 0.
    switch (tab) {
    case 1:
        return QStringLiteral("(date_agendado <= ") + kEndOfToday +
               QStringLiteral(" OR date_agendado is null) AND closed = 0 AND ") + kNotSoftware +
               QStringLiteral(" AND ") + kNotPresent;
    case 2:
        return QStringLiteral("date_agendado >= ") + kEndOfToday + QStringLiteral(" AND closed = 0 AND ") +
               kNotSoftware + QStringLiteral(" AND ") + kNotPresent;
    case 3:
        return QStringLiteral("closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") + kNotPresent +
               QStringLiteral(" AND tecnico = ") + SqlValue(displayName, SqlTextNotNull);
    case 4:
        return QStringLiteral("closed = 0 AND ") + kNotSoftware + QStringLiteral(" AND ") + kNotPresent +
               QStringLiteral(" AND terceiros <> 0");
    case 5:
        return QStringLiteral("closed = 0 AND software <> 0 AND ") + kNotPresent;
    case 6:
        return QStringLiteral("closed = 0 AND presente <> 0 AND ") + kNotSoftware;
    }
    // Any other tab has no open-queue condition, so both its list query and its counter query are
    // empty.
    return std::nullopt;
}

std::optional<QString> QueueQueries::listQuery(int tab, const QString &displayName)
{
    // The closed tab has its own fixed query: the 50 closed rows with the latest data_limite. It
    // gets no counter, because queueCondition has no case for it.
    if (tab == kTabClosed)
        return QStringLiteral(
            "SELECT TOP 50 * FROM vwAssist_software WHERE closed <> 0 ORDER BY data_limite DESC");
    const std::optional<QString> where = queueCondition(tab, displayName);
    if (!where)
        return std::nullopt;
    return kSelect + *where + kOrder;
}

std::optional<QString> QueueQueries::counterQuery(int tab, const QString &displayName)
{
    const std::optional<QString> where = queueCondition(tab, displayName);
    if (!where)
        return std::nullopt;
    return kCount + *where;
}

QString QueueQueries::countedCaption(const QString &tag, const QVariant &count)
{
    // Example: tag "Pedidos Pendentes" with a count of 12 gives "Pedidos Pendentes (12)", and a
    // null count gives "(0)".
    const QString n = count.isNull() ? QStringLiteral("0") : count.toString();
    return tag + QStringLiteral(" (") + n + QLatin1Char(')');
}

QString QueueQueries::rowQuery(int assistId)
{
    // assistId is an int, so it is formatted directly.
    return QStringLiteral("SELECT * FROM vwAssist_software WHERE assist_id = ") + QString::number(assistId);
}

QString QueueQueries::searchQuery(const QString &typed)
{
    // Reads vwAssist, whereas searchButtonQuery reads tbAssist; both pass the typed text through
    // SqlValue as a number.
    return QStringLiteral("SELECT * FROM vwAssist WHERE assist_id = ") + SqlValue(typed, SqlNumber);
}

QString QueueQueries::searchButtonQuery(const QString &typed)
{
    return QStringLiteral("SELECT * FROM tbAssist WHERE assist_id = ") + SqlValue(typed, SqlNumber);
}

QString QueueQueries::techniciansQuery()
{
    // Ordered by username, which is the order the technician combo shows them in.
    return QStringLiteral("SELECT * FROM tbUsers ORDER BY username");
}

} // namespace orvane
