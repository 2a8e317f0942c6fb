#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvane {

// How a program that hands something over to the desktop (an opener, a mail program's
// launcher) came out.
struct HandOverOutcome {
    enum Kind { FailedToStart, Ended, StillRunning };
    Kind kind = FailedToStart;
    int exitCode = 0;
    bool crashed = false;
    QString startError;       // FailedToStart: the system's reason
    QByteArray standardError; // Ended: what it said on the way out

    // It ran and did not say it failed.
    bool ok() const { return kind == StillRunning || (kind == Ended && !crashed && exitCode == 0); }
};

// Starts the program and judges it by its exit status: such programs end at once when they
// fail, and may stay for as long as the program they started runs, so one still running
// after settleMs has done its part. Events are processed meanwhile, so the windows stay
// live. A program still running is left to run, also past the end of ours.
HandOverOutcome handOver(const QString &program, const QStringList &arguments, int settleMs);

} // namespace orvane
