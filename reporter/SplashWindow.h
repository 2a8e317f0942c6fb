#pragma once

#include "reporter/ParentObject.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace orvane {

// The look the reconnect splashes share: borderless, centred, out of the task bar,
// on top, one large caption over the background.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QString &caption, QWidget *parent = nullptr);
    ~SplashWindow() override;

    ParentObject ParentObjForm;

    // How long the connected and not-connected splashes stay.
    static constexpr int kResultShownMs = 2000;

    QString caption() const;

protected:
    void setCaption(const QString &text);
    // Closes the window by itself after this long.
    void closeAfter(int ms);
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *Label1;
    QTimer *Timer2 = nullptr;
};

} // namespace orvane
