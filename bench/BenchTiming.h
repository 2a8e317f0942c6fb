#pragma once

#include <QList>
#include <QTextStream>
#include <functional>

namespace orvane::bench {

// Milliseconds of the timed runs of one body.
class Samples {
public:
    void add(double ms) { m_ms << ms; }
    int count() const { return int(m_ms.size()); }
    // Nearest rank: the run below which p percent of the runs lie (p 50: the upper median).
    double percentile(double p) const;
    double median() const { return percentile(50); }

private:
    QList<double> m_ms;
};

enum class BenchClock {
    Wall,
    Thread, // this thread's processor time, which other work on a shared machine disturbs less
};

// Runs each body `runs` times in turn (A B C A B C ...), so that a slow spell of the
// machine falls on every body alike; `warmUps` untimed rounds go first. One Samples per body.
QList<Samples> timeInterleaved(int runs, const QList<std::function<void()>> &bodies,
                               BenchClock clock = BenchClock::Wall, int warmUps = 0);
Samples timeRuns(int runs, const std::function<void()> &body, BenchClock clock = BenchClock::Wall,
                 int warmUps = 0);

// The process's peak resident memory so far.
long peakMemoryMb();

// The benches' report, on standard output.
QTextStream &benchOut();
// A figure in milliseconds, right-aligned in `width` columns with two decimals.
QString formatMs(double ms, int width);

} // namespace orvane::bench
