#pragma once

#include "customers/RecordWindow.h"

namespace orvane {

class frmUtilizador;

// A customer's computer, opened from the end-user window.
class frmMaquinas : public RecordWindow {
    Q_OBJECT
public:
    explicit frmMaquinas(Connection &cnLic, QWidget *owner = nullptr);
    ~frmMaquinas() override;

    frmUtilizador *MainUtilizador = nullptr;
    int Cliente_Main_ID = 0;
    int Posto_ID = 0; // 0: a new computer, until the first save

    QLineEdit *FXHost;
    QLineEdit *FXDescrit;
    QLineEdit *FXIP;
    QLineEdit *FXMAC_Address;

    void Load();
    void Command2_Click();
};

} // namespace orvane
