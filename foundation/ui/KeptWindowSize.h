#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace orvane {

// A window's size is the user's, the same each time it opens: kept in the user's settings
// under `valueName`, restored by restore() and stored when the window hides at a size the
// user gave it. Without a user (none logged in yet) nothing is read or stored.
class KeptWindowSize : public QObject {
public:
    KeptWindowSize(QWidget *window, const QString &valueName, std::function<QString()> user);

    // The kept size, else the window's own, never larger than the screen's free area.
    void restore();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_valueName;
    std::function<QString()> m_user;
    QSize m_openedSize;
};

} // namespace orvane
