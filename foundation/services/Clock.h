#pragma once

#include <QDateTime>

namespace orvane {

// The workstation clock. Tests install a clock they can move.
class Clock {
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;
};

Clock &clock();
void setClock(Clock *clock); // not owned; nullptr restores the system clock

// A clock that stands still until moved.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};

} // namespace orvane
