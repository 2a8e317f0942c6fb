/*
 * Starts a hand-over program and waits, with events still processed, until it ends, fails to start
 * or outlives the settle time, then reports which. A program that ended in time is judged by its
 * exit status and its standard error is kept. One still running is kept in a static list with its
 * standard error drained, and is removed and deleted when it finishes. The busy pointer shows for
 * the whole wait.
 */
#include "foundation/services/HandOver.h"

#include "foundation/services/UiService.h"

#include <QEventLoop>
#include <QList>
#include <QProcess>
#include <QTimer>

namespace orvane {

namespace {

// Programs handed over and still running. Never parented nor killed: ending OrvaneManager
// must not end the program the technician is working in.
QList<QProcess *> &handedOver()
{
    static auto *running = new QList<QProcess *>;
    return *running;
}

} // namespace

HandOverOutcome handOver(const QString &program, const QStringList &arguments, int settleMs)
{
    HandOverOutcome out;
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    QEventLoop wait;
    QTimer settle;
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &wait, &QEventLoop::quit);
    // Only FailedToStart ends the wait here: a crash is followed by finished, and other errors
    // leave the timer to end it.
    QObject::connect(process, &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            wait.quit();
    });
    BusyCursor busy;
    process->start();
    settle.start(settleMs);
    if (process->state() != QProcess::NotRunning)
        wait.exec();

    if (process->state() != QProcess::NotRunning) {
        out.kind = HandOverOutcome::StillRunning;
        handedOver().append(process);
        // Read and dropped: a closed pipe would end it at its next word.
        QObject::connect(process, &QProcess::readyReadStandardError, process,
                         [process] { process->readAllStandardError(); });
        // Drains what arrived before the connection was made, since readyRead does not fire again
        // for data already waiting.
        process->readAllStandardError();
        QObject::connect(process, &QProcess::finished, process, [process] {
            handedOver().removeOne(process);
            process->deleteLater();
        });
        return out;
    }
    if (process->error() == QProcess::FailedToStart) {
        out.kind = HandOverOutcome::FailedToStart;
        out.startError = process->errorString();
    } else {
        out.kind = HandOverOutcome::Ended;
        out.crashed = process->exitStatus() != QProcess::NormalExit;
        out.exitCode = process->exitCode();
        out.standardError = process->readAllStandardError();
    }
    process->deleteLater();
    return out;
}

} // namespace orvane
