/*
 * Loads each request's total and the sum of its journal rows into two maps keyed by assist_id,
 * then counts the totals that differ from their sums.
 */
#include "foundation/health/JournalTotals.h"

#include "foundation/health/SqliteReader.h"

#include <cmath>
#include <sqlite3.h>

namespace orvane {

bool JournalTotals::readTotals(SqliteReader &lic, QHash<qint64, double> &totals)
{
    return lic.each("SELECT assist_id, duracao FROM tbAssist", {}, [&](sqlite3_stmt *s) {
        totals.insert(sqlite3_column_int64(s, 0), sqlite3_column_double(s, 1));
    });
}

bool JournalTotals::journalSums(SqliteReader &lic, QHash<qint64, double> &sums)
{
    return lic.each(
        "SELECT assist_id, SUM(duracao) FROM tbAssist_Details GROUP BY assist_id", {},
        [&](sqlite3_stmt *s) { sums.insert(sqlite3_column_int64(s, 0), sqlite3_column_double(s, 1)); });
}

int JournalTotals::countOff(const QHash<qint64, double> &totals, const QHash<qint64, double> &sums)
{
    int off = 0;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        // A request with no journal rows is compared with 0: a total of 0 with no rows is not off,
        // but a total of 15 with none is.
        if (!sameMinutes(it.value(), sums.value(it.key(), 0)))
            ++off;
    }
    return off;
}

bool JournalTotals::sameMinutes(double a, double b)
{
    // Values closer than 1e-6 count as equal, which absorbs floating-point error in summed
    // durations.
    return std::fabs(a - b) < 1e-6;
}

} // namespace orvane
