#pragma once

#include "reporter/SplashWindow.h"

namespace orvane {

// Reconnected; closes after two seconds.
class frmSQLOK : public SplashWindow {
    Q_OBJECT
public:
    explicit frmSQLOK(QWidget *parent = nullptr);
};

} // namespace orvane
