#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPoint>

namespace orvane {

// What the main window asks of the parts that fill its areas (work list, daily statistics,
// call log, call-server link). Each part connects the requests it serves; a request nobody
// serves does nothing, and a timer whose tick nobody serves is not started.
class MainAreaSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    template <typename... Args> bool isServed(void (MainAreaSignals::*signal)(Args...)) const
    {
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    }

Q_SIGNALS:
    void fillWorking(); // Fill_Working with id 0
    void fillCalls();   // Fill_Calls
    void fillStats();   // Fill_Stats
    void reStart();     // ReStart of the call-server link; runs from Timer3
    void unloading();   // mnDesligar_Click: the call server goes before the connections close
    void timer1();      // call-server supervision, every 400 ms
    void timer4();      // live work durations, every second
    // Right-button release over the call log / work list, with the item-click flag. Where
    // the menu shows: at the pointer for a click, at the selected row from the keyboard.
    void callsMenu(bool itemClicked, const QPoint &at);
    void workingMenu(bool itemClicked, const QPoint &at);
};

} // namespace orvane
