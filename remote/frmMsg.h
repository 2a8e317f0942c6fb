#pragma once

#include <QAbstractSocket>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTcpSocket;

namespace orvane {

class EditorHost;

// Sends a message or a remote-access request to the agent on the end user's workstation
// and shows the reply. Each window has its own connection.
class frmMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmMsg(QWidget *owner = nullptr);
    ~frmMsg() override;

    EditorHost *Mainfrm = nullptr;

    QLabel *Label2 = nullptr;
    QLabel *FXEmpresa = nullptr;
    QLabel *FXUtilizador = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *FXObs = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QLabel *FXStatus = nullptr;
    QTcpSocket *Winsock1 = nullptr;

    void Command1_Click();
    void Command2_Click();
    void Winsock1_Connect();
    void Winsock1_DataArrival();
    void Winsock1_Close();
    void Winsock1_Error(QAbstractSocket::SocketError error);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setStatus(const QString &text);
    void connectToAgent(const QString &address);
    QString workstationAddress(bool &found);

    bool m_failed = false;
};

// The editor's "Msg" action: a new message window for the editor's customer and end
// user, shown modeless and owned by the editor.
frmMsg *Command8_Click(EditorHost &editor);

} // namespace orvane
