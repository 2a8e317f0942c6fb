#pragma once

#include <QLabel>

namespace orvane {

// An underlined, bold caption that acts like a link: the status lines' "Estabelecer ligação".
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace orvane
