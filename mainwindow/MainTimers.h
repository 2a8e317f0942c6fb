#pragma once

#include <QObject>

class QTimer;

namespace orvane {

class MainAreaSignals;

// The main window's four timers: Timer2 connects the links once at start-up, Timer3
// starts the call-server link, Timer1 watches it every 400 ms and Timer4 ticks the live
// work durations every second. Each runs only while some part serves what it asks for.
class MainTimers : public QObject {
    Q_OBJECT

public:
    MainTimers(MainAreaSignals &areas, QObject *parent);

    void start();
    void stop();

    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *Timer3 = nullptr;
    QTimer *Timer4 = nullptr;

private:
    QTimer *make(const char *name, int interval, bool singleShot);

    MainAreaSignals &m_areas;
};

} // namespace orvane
