#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvane {

class AgentSession;
class EditorHost;
namespace agent {
struct Reply;
}

// Sends a message or a remote-access request to the agent on the end user's workstation
// and shows what its session reports. Each window has its own session.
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
    AgentSession *session = nullptr;

    void Command1_Click();
    void Command2_Click();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setStatus(const QString &text);
    QString workstationAddress(bool &found);
    void sendRequest();
    void showReply(const agent::Reply &reply);
};

// The editor's "Msg" action: a new message window for the editor's customer and end
// user, shown modeless and owned by the editor.
frmMsg *Command8_Click(EditorHost &editor);

} // namespace orvane
