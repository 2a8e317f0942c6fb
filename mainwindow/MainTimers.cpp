#include "mainwindow/MainTimers.h"

#include "foundation/ui/MainAreaSignals.h"

#include <QTimer>

namespace orvane {

MainTimers::MainTimers(MainAreaSignals &areas, QObject *parent) : QObject(parent), m_areas(areas)
{
    Timer1 = make("Timer1", 400, false);
    Timer2 = make("Timer2", 200, true);
    Timer3 = make("Timer3", 1, true);
    Timer4 = make("Timer4", 1000, false);
}

QTimer *MainTimers::make(const char *name, int interval, bool singleShot)
{
    // Children of the window, where they have always been found by name.
    auto *t = new QTimer(parent());
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    t->setSingleShot(singleShot);
    return t;
}

void MainTimers::start()
{
    // What nobody serves would tick for nothing.
    if (m_areas.isServed(&MainAreaSignals::reStart))
        Timer3->start();
    Timer2->start();
    if (m_areas.isServed(&MainAreaSignals::timer1))
        Timer1->start();
    if (m_areas.isServed(&MainAreaSignals::timer4))
        Timer4->start();
}

void MainTimers::stop()
{
    for (QTimer *t : {Timer1, Timer2, Timer3, Timer4})
        t->stop();
}

} // namespace orvane
