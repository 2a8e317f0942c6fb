#pragma once

#include "reporter/SplashWindow.h"

namespace orvane {

// Not reconnected; closes after two seconds.
class frmSQLBad : public SplashWindow {
    Q_OBJECT
public:
    explicit frmSQLBad(QWidget *parent = nullptr);
};

} // namespace orvane
