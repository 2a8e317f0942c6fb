#include "reporter/IdleWatch.h"

#include "reporter/General.h"
#include "reporter/Reporter.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QWidget>

namespace orvane {

namespace {
constexpr int kTickMs = 500;
constexpr int kDrainTickMs = 50;
} // namespace

IdleWatch::IdleWatch(General &general, const Reporter &reporter, QDBusConnection bus, int idleMs,
                     QObject *parent)
    : QObject(parent), m_general(general), m_reporter(reporter), m_bus(std::move(bus)), m_idleMs(idleMs)
{
    connect(&general, &General::called, this, [this] { m_quiet.restart(); });
    connect(&m_tick, &QTimer::timeout, this, &IdleWatch::check);
    m_quiet.start();
    m_tick.start(kTickMs);
}

bool IdleWatch::windowShown() const
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

void IdleWatch::leaveNow()
{
    m_windowsHold = false;
    if (m_phase == Phase::Serving)
        release();
}

void IdleWatch::check()
{
    if (!m_bus.isConnected()) {
        // Nobody can call any more, nor get an answer.
        m_tick.stop();
        Q_EMIT done();
        return;
    }
    const bool working = !m_general.isIdle() || m_reporter.isSending();
    const bool holding = m_windowsHold && windowShown();
    switch (m_phase) {
    case Phase::Serving:
        if (working || holding)
            m_quiet.restart();
        else if (m_quiet.hasExpired(m_idleMs))
            release();
        break;
    case Phase::Releasing:
        break;
    case Phase::Draining:
        if (working)
            break;
        if (holding) {
            // A call that came in meanwhile opened a window, which later calls must reach.
            // Once another reporter has the name, the window is let close in its own time.
            if (!m_retakeTried) {
                m_retakeTried = true;
                if (m_general.takeName()) {
                    m_phase = Phase::Serving;
                    m_quiet.restart();
                    m_tick.start(kTickMs);
                }
            }
            break;
        }
        m_tick.stop();
        // One more round trip: the replies just sent are with the bus before the process goes.
        m_bus.interface()->call(QStringLiteral("GetId"));
        Q_EMIT done();
        break;
    }
}

void IdleWatch::release()
{
    m_phase = Phase::Releasing;
    m_retakeTried = false;
    m_general.releaseName();
    // Calls the bus routed here before the name went are read ahead of this reply, so once
    // it is in they all wait in the queue of General.
    auto *roundTrip =
        new QDBusPendingCallWatcher(m_bus.interface()->asyncCall(QStringLiteral("GetId")), this);
    connect(roundTrip, &QDBusPendingCallWatcher::finished, this, [this, roundTrip] {
        roundTrip->deleteLater();
        m_phase = Phase::Draining;
        m_tick.start(kDrainTickMs);
        check();
    });
}

} // namespace orvane
