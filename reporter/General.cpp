/*
 * Serves the calls of the General bus interface one at a time. Each slot marks its message for a
 * delayed reply and queues it with the work it asks of the Reporter, so the caller waits until
 * that work has run. runNext is only reached through a zero-delay timer. It holds off while a call
 * is running or saved reports are being sent, then answers a failed Report with the NotSaved error
 * and every other call with a plain reply. Once the reporter asks to end, finished follows as soon
 * as nothing runs, waits or sends.
 */
#include "reporter/General.h"

#include "reporter/Reporter.h"

#include <QTimer>

namespace orvane {

General::General(Reporter &reporter, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_reporter(reporter), m_bus(std::move(bus))
{
    // Calls held back while reports were sending get their turn once sending stops.
    connect(&m_reporter, &Reporter::sendingChanged, this, [this](bool sending) {
        if (!sending)
            scheduleNext();
    });
    // finished is emitted here if nothing is queued, otherwise after the last queued call is
    // answered.
    connect(&m_reporter, &Reporter::endRequested, this, [this] {
        m_endRequested = true;
        endWhenIdle();
    });
}

General::~General() = default;

bool General::publish()
{
    if (!m_bus.isConnected())
        return false;
    // ExportAllSlots exposes every public slot, so each overload is reached by its own bus
    // signature.
    if (!m_bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAllSlots))
        return false;
    return takeName();
}

bool General::takeName()
{
    return m_bus.registerService(QString::fromLatin1(kService));
}

void General::releaseName()
{
    m_bus.unregisterService(QString::fromLatin1(kService));
}

void General::enqueue(const QDBusMessage &call, std::function<void()> work)
{
    // Work without a failure reason always counts as success.
    enqueue(call, Work([work = std::move(work)]() -> std::optional<QString> {
                work();
                return std::nullopt;
            }));
}

void General::enqueue(const QDBusMessage &call, Work work)
{
    // Without the delayed reply, the bus library would answer as soon as the slot returns, before
    // the work has run.
    call.setDelayedReply(true);
    m_queue.enqueue({call, std::move(work)});
    Q_EMIT called();
    scheduleNext();
}

void General::scheduleNext()
{
    // Deferring to the event loop keeps the work out of the slot that asked. For example, two
    // calls arrive and schedule two runs. The first run opens a dialog, and the second run, fired
    // inside that dialog's loop, finds m_running set and returns.
    QTimer::singleShot(0, this, &General::runNext);
}

void General::runNext()
{
    // A dialog's own event loop brings new calls here: they wait for the running one.
    if (m_running || m_reporter.isSending() || m_queue.isEmpty())
        return;
    const Pending next = m_queue.dequeue();
    // The flag spans the work so that nested event loops cannot start another call.
    m_running = true;
    const std::optional<QString> failed = next.work();
    m_running = false;
    // The caller's own fallback runs on an error; a plain reply would tell it all is well.
    m_bus.send(failed ? next.call.createErrorReply(QString::fromLatin1(kNotSavedError), *failed)
                      : next.call.createReply());
    // A run skipped while sending is rescheduled by the sendingChanged handler, so only leftover
    // calls need a new run here.
    if (!m_queue.isEmpty())
        scheduleNext();
    endWhenIdle();
}

void General::endWhenIdle()
{
    // Callers already waiting are served before the reporter goes.
    if (m_endRequested && isIdle() && !m_reporter.isSending())
        Q_EMIT finished();
}

void General::CheckReports(const QDBusMessage &call)
{
    enqueue(call, [this] { m_reporter.CheckReports(); });
}

void General::Report(const QString &stApplication, const QString &stModule, const QString &stClass,
                     const QString &stProcedure, const QString &stDescription, const QDBusMessage &call)
{
    // Arguments are captured by value because the lambda runs after the slot has returned.
    enqueue(call, Work([=, this] {
                return m_reporter.Report(stApplication, stModule, stClass, stProcedure, stDescription);
            }));
}

void General::SQLReconnectShow(const QDBusMessage &call)
{
    enqueue(call, [this] { m_reporter.SQLReconnectShow(); });
}

// The flags argument is unnamed and never read. The two address strings are copied for the
// deferred work.
void General::SQLReconnectShow(const QString &parentService, const QString &parentPath, int,
                               const QDBusMessage &call)
{
    enqueue(call, [=, this] { m_reporter.SQLReconnectShow({parentService, parentPath}); });
}

void General::SQLReconnectShutdown(const QDBusMessage &call)
{
    enqueue(call, [this] { m_reporter.SQLReconnectShutdown(); });
}

void General::SQLReconnectShutdown(const QString &parentService, const QString &parentPath, int,
                                   const QDBusMessage &call)
{
    enqueue(call, [=, this] { m_reporter.SQLReconnectShutdown({parentService, parentPath}); });
}

void General::SQLReconnectShowOK(const QDBusMessage &call)
{
    enqueue(call, [this] { m_reporter.SQLReconnectShowOK(); });
}

void General::SQLReconnectShowOK(const QString &parentService, const QString &parentPath, int,
                                 const QDBusMessage &call)
{
    enqueue(call, [=, this] { m_reporter.SQLReconnectShowOK({parentService, parentPath}); });
}

void General::SQLReconnectShowBad(const QDBusMessage &call)
{
    enqueue(call, [this] { m_reporter.SQLReconnectShowBad(); });
}

void General::SQLReconnectShowBad(const QString &parentService, const QString &parentPath, int,
                                  const QDBusMessage &call)
{
    enqueue(call, [=, this] { m_reporter.SQLReconnectShowBad({parentService, parentPath}); });
}

} // namespace orvane
