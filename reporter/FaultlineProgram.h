#pragma once

#include "reporter/IdleWatch.h"

#include <QStringList>

namespace orvane {

// What a test may change in the program it starts; the shipped program takes the defaults.
struct FaultlineSeams {
    int idleMs = IdleWatch::kIdleMs;
};

// Faultline after its application object and UI service are set up: "--check-reports"
// offers the saved reports, no argument serves the class General on the session bus.
int runFaultline(const QStringList &args, const FaultlineSeams &seams = {});

} // namespace orvane
