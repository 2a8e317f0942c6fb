/*
 * Hands out the process-wide clock: the one last installed by setClock while it is set, else a
 * built-in clock giving the current local date and time.
 */
#include "foundation/services/Clock.h"

namespace orvane {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

SystemClock g_system;
Clock *g_clock = nullptr;

} // namespace

Clock::~Clock() = default;

Clock &clock()
{
    return g_clock ? *g_clock : static_cast<Clock &>(g_system);
}

void setClock(Clock *c)
{
    g_clock = c;
}

} // namespace orvane
