#pragma once

#include "customers/RecordWindow.h"

namespace orvane {

class frmUtilizador;

// A customer's e-mail account, opened from the end-user window.
class frmEmails : public RecordWindow {
    Q_OBJECT
public:
    explicit frmEmails(Connection &cnLic, QWidget *owner = nullptr);
    ~frmEmails() override;

    frmUtilizador *MainUtilizador = nullptr;
    int Cliente_Main_ID = 0;
    int Email_ID = 0; // 0: a new account, until the first save

    QLineEdit *FXNome;
    QLineEdit *FXEmail;
    QLineEdit *FXAccount;
    QLineEdit *FXPassword;
    QLineEdit *FXPOP;
    QLineEdit *FXSMTP;

    void Load();
    void Command2_Click();
    // The address is proposed as the account's user name.
    void FXAccount_GotFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvane
