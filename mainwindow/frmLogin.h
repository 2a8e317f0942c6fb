#pragma once

#include "mainwindow/LoginPrompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// The technician's login: user name and password, OK or Cancelar. OK, Enter in the
// password (or in the user name with a password filled in) and Cancelar only hide the
// window; the caller reads the answer afterwards.
class frmLogin : public QDialog {
    Q_OBJECT

public:
    explicit frmLogin(QWidget *mainForm);
    ~frmLogin() override;

    QWidget *MainForm = nullptr;
    bool Cancelar = false;

    QLineEdit *FXUser() const { return m_FXUser; }
    QLineEdit *FXPassword() const { return m_FXPassword; }

protected:
    void reject() override; // Esc and the window's close button

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();

    QLabel *m_Label1;
    QLabel *m_Label2;
    QLabel *m_Label3;
    QLineEdit *m_FXUser;
    QLabel *m_Label4;
    QLineEdit *m_FXPassword;
    QPushButton *m_Command1;
    QPushButton *m_Command2;
};

// The session's login question, answered by a new login window each time, shown modally
// and owned by the main window.
class LoginWindowPrompt : public LoginPrompt {
public:
    explicit LoginWindowPrompt(QWidget *mainForm) : m_mainForm(mainForm) {}
    LoginAnswer askLogin(const QString &proposedUser, const QString &proposedPassword) override;

private:
    QWidget *m_mainForm;
};

} // namespace orvane
