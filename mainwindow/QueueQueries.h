#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace orvane {

// The request queues of the main window: one tab a queue, its list statement and the
// counter shown in its caption. Tabs are numbered from 1 as the users know them.
class QueueQueries {
public:
    static constexpr int kTabCount = 8;
    static constexpr int kTabClosed = 7;
    static constexpr int kTabStatistics = 8;

    // The caption the tab shows before the first count (tab 3 ends in a space).
    static QString designCaption(int tab);
    // The base caption kept in the tab's Tag.
    static QString tag(int tab);
    // The list statement of a tab; none for the statistics tab.
    static std::optional<QString> listQuery(int tab, const QString &displayName);
    // The counter statement of tabs 1 to 6 (column "no"): the list's own condition, so the
    // caption counts exactly the rows the list shows. None for the others.
    static std::optional<QString> counterQuery(int tab, const QString &displayName);
    // Tag + " (n)"; a missing or null count reads as 0.
    static QString countedCaption(const QString &tag, const QVariant &count);

    // The WHERE condition of the open queues 1 to 6; none for the others.
    static std::optional<QString> queueCondition(int tab, const QString &displayName);

    static QString rowQuery(int assistId);
    static QString searchQuery(const QString &typed);       // the queue menu's "Procurar"
    static QString searchButtonQuery(const QString &typed); // the search button
    // The technicians the statistics tab offers, by name.
    static QString techniciansQuery();
};

} // namespace orvane
