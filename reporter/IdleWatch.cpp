#include "reporter/IdleWatch.h"

#include "reporter/General.h"
#include "reporter/Reporter.h"

#include <QApplication>
#include <QWidget>

namespace orvane {

IdleWatch::IdleWatch(const General &general, const Reporter &reporter, QDBusConnection bus, int idleMs,
                     QObject *parent)
    : QObject(parent), m_general(general), m_reporter(reporter), m_bus(std::move(bus)), m_idleMs(idleMs)
{
    connect(&general, &General::called, this, [this] { m_quiet.restart(); });
    connect(&m_tick, &QTimer::timeout, this, &IdleWatch::check);
    m_quiet.start();
    m_tick.start(500);
}

void IdleWatch::check()
{
    if (!m_bus.isConnected()) {
        Q_EMIT idle();
        return;
    }
    bool windowShown = false;
    for (const QWidget *w : QApplication::topLevelWidgets())
        windowShown = windowShown || w->isVisible();
    if (windowShown || !m_general.isIdle() || m_reporter.isSending())
        m_quiet.restart();
    else if (m_quiet.hasExpired(m_idleMs))
        Q_EMIT idle();
}

} // namespace orvane
