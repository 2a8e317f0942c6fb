#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace orvane {

// Asks for the kind of a new request before its editor shows.
class frmPedidoNovo : public QDialog {
    Q_OBJECT

public:
    explicit frmPedidoNovo(QWidget *owner = nullptr);
    ~frmPedidoNovo() override;

    bool Cancelar = false;

    QComboBox *FXTipo = nullptr;
    QPushButton *Command2 = nullptr; // "&OK"
    QPushButton *Command1 = nullptr; // "&Cancelar"

    void Command2_Click();
    void Command1_Click();
    void reject() override; // Escape: as "&Cancelar"

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

} // namespace orvane
