#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orvane {

class General;
class Reporter;

// Started on demand by the bus, the reporter leaves by itself once it has had no window
// and no call for a while, at once when its bus is gone, or when told to. Leaving, it
// first gives up its name, so that the bus starts a new reporter for later calls, then
// serves the calls that reached it before that, and only then says it is done.
class IdleWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 10000;

    IdleWatch(General &general, const Reporter &reporter, QDBusConnection bus, int idleMs = kIdleMs,
              QObject *parent = nullptr);

    // Leave without waiting for the quiet time; open windows do not hold it back.
    void leaveNow();

Q_SIGNALS:
    // Nothing is left to serve: the process may end.
    void done();

private:
    enum class Phase { Serving, Releasing, Draining };
    void check();
    void release();
    bool windowShown() const;

    General &m_general;
    const Reporter &m_reporter;
    QDBusConnection m_bus;
    int m_idleMs;
    Phase m_phase = Phase::Serving;
    bool m_windowsHold = true;
    bool m_retakeTried = false;
    QTimer m_tick;
    QElapsedTimer m_quiet;
};

} // namespace orvane
