#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orvane {

class Connection;

// Which program and which credentials the terminal launch uses.
class frmPedidoTerminal : public QDialog {
    Q_OBJECT
public:
    explicit frmPedidoTerminal(QWidget *owner = nullptr);
    ~frmPedidoTerminal() override;

    int Cliente_Main_ID = 0;
    bool Cancelar = false;
    // Where the end users come from when the RDP list is entered.
    void setConnection(Connection *cnLic) { m_cnLic = cnLic; }

    QRadioButton *Option4 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *FXUtilizador_ID_DameWare = nullptr;
    QRadioButton *Option5 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QComboBox *FXUtilizador_ID = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    // Starts with Remote Desktop chosen rather than the remote-control program.
    void chooseRemoteDesktop();

    void Option4_Click();
    void Option5_Click();
    void FXUtilizador_ID_GotFocus();
    void Command1_Click();
    void Command2_Click();

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Connection *m_cnLic = nullptr;
};

// How Command6_Click shows the dialog. Tests install a runner that drives the dialog
// instead of blocking in exec(); an empty runner restores exec().
using TerminalDialogRunner = std::function<void(frmPedidoTerminal &)>;
void setTerminalDialogRunner(TerminalDialogRunner runner);
void runTerminalDialog(frmPedidoTerminal &dialog);

} // namespace orvane
