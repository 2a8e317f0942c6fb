#pragma once

#include "customers/RecordWindow.h"

class QToolBar;

namespace orvane {

class EditorHost;

// An end user of a customer, with the one computer and the one e-mail account linked to it.
class frmUtilizador : public RecordWindow {
    Q_OBJECT
public:
    explicit frmUtilizador(Connection &cnLic, QWidget *owner = nullptr);
    ~frmUtilizador() override;

    EditorHost *Main = nullptr; // the request editor that opened the window; may be absent
    int Cliente_Main_ID = 0;
    int Utilizador_ID = 0; // 0: a new user, until the first save

    QLineEdit *FXDescrit;
    QLineEdit *FXUsername;
    QLineEdit *FXPassword;
    QLineEdit *FXMessenger_Email;
    QLineEdit *FXMessenger_Password;
    QLineEdit *FXFolder_Profile;
    QLineEdit *FXFolder_Personal;
    QComboBox *FXAccao_ID;
    QCheckBox *FXDesactivado;
    QComboBox *FXPosto_ID;
    QToolBar *Toolbar5;
    QComboBox *FXEmail_ID;
    QToolBar *Toolbar6;

    // Fills the lists and shows the user; the opener calls it before showing the window.
    void Load();
    void Command2_Click();
    void Toolbar5_ButtonClick(const QString &key);
    void Toolbar6_ButtonClick(const QString &key);

    // Used by the computer and e-mail windows after their save.
    void refillComputers(int selectPostoId);
    void refillEmails(int selectEmailId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolBar *makeToolbar(const char *name, const QString &openTip);
    bool requireCustomer();
    void giveBackToEditor();
};

} // namespace orvane
