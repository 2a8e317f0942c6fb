#pragma once

#include "reporter/SplashWindow.h"

class QTimer;

namespace orvane {

// Trying to reconnect: the caption grows by one dot every half second.
class frmSQL : public SplashWindow {
    Q_OBJECT
public:
    explicit frmSQL(QWidget *parent = nullptr);
    ~frmSQL() override;

    static inline const QString kTag = QStringLiteral("A tentar ligar");
    static constexpr int kTickMs = 500;

    // One tick of the animation.
    void animate();

private:
    void Label2_Click(); // "Minimizar"
    void Label3_Click(); // "Cancelar"

    QTimer *Timer1;
    int m_counter = 0;
};

} // namespace orvane
