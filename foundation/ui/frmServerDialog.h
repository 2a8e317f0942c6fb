#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace orvane {

// Shown while the data server cannot be reached. Closing it while visible only hides it,
// so whoever waits for it can still read TryAgain.
class frmServerDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool TryAgain READ tryAgain WRITE setTryAgain)

public:
    explicit frmServerDialog(QWidget *parent = nullptr);
    ~frmServerDialog() override;

    bool tryAgain() const { return m_tryAgain; }
    void setTryAgain(bool value) { m_tryAgain = value; }

    QPushButton *button() const { return Command1; }
    void reject() override; // Escape: as the close box

Q_SIGNALS:
    void hidden();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Command1_Click();
    void Command2_Click();

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2_0 = nullptr;
    QLabel *Label2_1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    bool m_tryAgain = false;
};

// Makes the connection code show frmServerDialog. Called once by the program's main.
void installWidgetServerDialog();

} // namespace orvane
