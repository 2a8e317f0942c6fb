#pragma once

#include "remote/StatusCheck.h"

#include <QDialog>

class QLabel;

namespace orvane {

class EditorHost;

// Whether what a remote connection needs is on record and whether the workstation
// answers on the network.
class frmPedidoStatus : public QDialog {
    Q_OBJECT
public:
    explicit frmPedidoStatus(QWidget *owner = nullptr);
    ~frmPedidoStatus() override;

    QLabel *FXPosto_Trabalho_Label = nullptr;
    QLabel *FXPassword_Administrator_Label = nullptr;
    QLabel *FXDomain = nullptr;
    QLabel *FXNome_Utilizador_Label = nullptr;
    QLabel *FXPassword_Label = nullptr;
    QLabel *FXPing_Label = nullptr;
    QLabel *FXEmail = nullptr;
    QLabel *FXOrvaneUsername = nullptr;
    QLabel *FXOrvanePassword = nullptr;

    QLabel *valueLabel(StatusLine line) const;
    // Shows a value, red when it is an error.
    void setLine(StatusLine line, const LineValue &value);
    static bool isError(const QLabel *label);
};

// The editor's "Status" action: a new status window, filled line by line.
frmPedidoStatus *Command7_Click(EditorHost &editor);

} // namespace orvane
