#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <random>
#include <vector>

namespace orvane::admin {

struct DataSetSize {
    int requests = 0;
    int openRequests = 0;
    int journalRows = 0;
    int calls = 0;
    int customers = 0;
    int endUsers = 0;

    static DataSetSize realistic() { return {200000, 2000, 1000000, 1000000, 2000, 20000}; }
    static DataSetSize stress() { return {200000, 100000, 1000000, 1000000, 2000, 20000}; }
};

// Fills freshly created databases with a benchmark data set: three years of
// requests, bookings and calls ending now, the open requests among the latest, in
// the shapes the queues, the statistics and the call log read. Deterministic for a
// given size and day.
class DataGenerator {
public:
    explicit DataGenerator(const DataSetSize &size);
    void fill(const QString &licFile, const QString &mainFile);

private:
    // Local wall-clock time as seconds from the first day of the data set.
    QByteArray timestamp(qint64 seconds) const;
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    void fillLicserver(const QString &file);
    void fillNextrel(const QString &file);

    DataSetSize m_size;
    std::mt19937 m_random{20090303};
    std::vector<QByteArray> m_days; // "yyyy-MM-dd " per day of the span
    qint64 m_now = 0;               // seconds from the first day
    QStringList m_technicians;
    std::vector<QByteArray> m_customerKeys;
};

} // namespace orvane::admin
