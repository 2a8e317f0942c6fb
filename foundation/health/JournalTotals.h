#pragma once

#include <QHash>

namespace orvane {

class SqliteReader;

// Each request's total (tbAssist.duracao) against the sum of its journal rows
// (tbAssist_Details): the two must agree after every booking.
class JournalTotals {
public:
    // assist_id -> total (null as 0), and assist_id -> sum of its journal rows.
    static bool readTotals(SqliteReader &lic, QHash<qint64, double> &totals);
    static bool journalSums(SqliteReader &lic, QHash<qint64, double> &sums);
    // Requests whose total differs from the sum of their journal rows.
    static int countOff(const QHash<qint64, double> &totals, const QHash<qint64, double> &sums);
    static bool sameMinutes(double a, double b);
};

} // namespace orvane
