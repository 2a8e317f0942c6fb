/*
 * Times callables by the wall clock or by this thread's processor time, in milliseconds.
 * timeInterleaved runs the untimed warm-up rounds and then the timed rounds, and timeRuns wraps it
 * for a single body. Samples keeps the readings and sorts a copy for each percentile. Peak
 * resident memory, one shared report stream and a number formatter complete the set.
 */
#include "bench/BenchTiming.h"

#include <QElapsedTimer>
#include <algorithm>
#include <sys/resource.h>
#include <time.h>

namespace orvane::bench {

namespace {

qint64 threadCpuNsecs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double timeOnce(const std::function<void()> &body, BenchClock clock)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = threadCpuNsecs();
    body();
    // Both clocks start before the body runs, and the one not chosen is simply discarded.
    // Nanoseconds are divided by 1e6 to give milliseconds.
    return double(clock == BenchClock::Thread ? threadCpuNsecs() - cpuStart : timer.nsecsElapsed()) / 1e6;
}

} // namespace

double Samples::percentile(double p) const
{
    if (m_ms.isEmpty())
        return 0;
    QList<double> sorted = m_ms;
    std::sort(sorted.begin(), sorted.end());
    // The rank is truncated and then clamped. With 4 samples, p 50 gives rank 2, the third sorted
    // value, and p 100 gives 4, clamped to index 3.
    const auto rank = qsizetype(p / 100.0 * double(sorted.size()));
    return sorted[std::clamp<qsizetype>(rank, 0, sorted.size() - 1)];
}

QList<Samples> timeInterleaved(int runs, const QList<std::function<void()>> &bodies, BenchClock clock,
                               int warmUps)
{
    for (int i = 0; i < warmUps; ++i) {
        for (const auto &body : bodies)
            body();
    }
    QList<Samples> samples(bodies.size());
    for (int i = 0; i < runs; ++i) {
        for (qsizetype b = 0; b < bodies.size(); ++b)
            samples[b].add(timeOnce(bodies[b], clock));
    }
    return samples;
}

Samples timeRuns(int runs, const std::function<void()> &body, BenchClock clock, int warmUps)
{
    return timeInterleaved(runs, {body}, clock, warmUps).constFirst();
}

long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // kilobytes on Linux
}

QTextStream &benchOut()
{
    static QTextStream s(stdout);
    return s;
}

QString formatMs(double ms, int width)
{
    return QStringLiteral("%1").arg(ms, width, 'f', 2);
}

} // namespace orvane::bench
