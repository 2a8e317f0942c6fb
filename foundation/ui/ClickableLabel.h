#pragma once

#include <QLabel>

namespace orvane {

// A bold caption that acts like a link (the main window's "Estabelecer ligação", the
// reconnect window's "Minimizar"/"Cancelar"); clicked on release, Space or Enter.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString &text, QWidget *parent = nullptr, bool underlined = true);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace orvane
