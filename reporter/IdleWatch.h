#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orvane {

class General;
class Reporter;

// Started on demand by the bus, the reporter leaves by itself once it has had no window
// and no call for a while, or at once when its bus is gone.
class IdleWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 10000;

    IdleWatch(const General &general, const Reporter &reporter, QDBusConnection bus, int idleMs = kIdleMs,
              QObject *parent = nullptr);

Q_SIGNALS:
    void idle();

private:
    void check();

    const General &m_general;
    const Reporter &m_reporter;
    QDBusConnection m_bus;
    int m_idleMs;
    QTimer m_tick;
    QElapsedTimer m_quiet;
};

} // namespace orvane
