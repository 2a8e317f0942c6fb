#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace orvane {

class UploadLink;

// Sends one report a few seconds after it first opens. Between attempts it is only
// hidden, so showing it again finds it as it was left, with no new automatic start.
class frmEnviar : public QDialog {
    Q_OBJECT
public:
    explicit frmEnviar(QWidget *parent = nullptr);
    ~frmEnviar() override;

    QString StrEnviar; // the message to send
    bool blOK = false; // true once it was sent

    static constexpr int kStartDelayMs = 3000;

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void sendStep();

    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
    QPushButton *Command1; // "Fechar"
    QPushButton *Command2; // "Reenviar"
    QTimer *Timer1;
    UploadLink *m_link;
};

} // namespace orvane
