/*
 * A window that sends either a remote-access request or plain information to the agent on the end
 * user's computer, and shows the answer. Command8_Click creates it for an editor, which it keeps
 * as Mainfrm. Sending looks up the user's workstation IP and opens the AgentSession if needed; the
 * session's connected signal leads to sendRequest, and its replied signal leads to showReply,
 * which on acceptance can hand over to the editor's terminal launch. Connection status goes to a
 * label that stays hidden until first set, and the window deletes itself when closed.
 */
#include "remote/frmMsg.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"
#include "remote/AgentProtocol.h"
#include "remote/AgentSession.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kTitle = QStringLiteral("Enviar mensagem");
const QString kWaiting = QStringLiteral("Ligado, à espera de uma resposta...");

const ProcedureNames proc(QStringLiteral("frmMsg"));

// Clears only the minimized bit, so a maximized window comes back maximized; null is ignored.
void restore(QWidget *w)
{
    if (w && (w->windowState() & Qt::WindowMinimized))
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

} // namespace

frmMsg::frmMsg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Each close frees the window, which is why Command8_Click creates it with new and keeps no
    // pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("Picture1"));
    band->setAutoFillBackground(true);
    QPalette bp = band->palette();
    bp.setColor(QPalette::Window, QColor(192, 0, 0));
    bp.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(bp);
    Label2 = new QLabel(QStringLiteral("Enviar Mensagens e Informações"), band);
    Label2->setObjectName(QStringLiteral("Label2"));
    FXEmpresa = new QLabel(band);
    FXEmpresa->setObjectName(QStringLiteral("FXEmpresa"));
    FXUtilizador = new QLabel(band);
    FXUtilizador->setObjectName(QStringLiteral("FXUtilizador"));
    for (QLabel *l : {Label2, FXEmpresa, FXUtilizador}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // The customer and user labels stay hidden until Command8_Click fills them in and shows them.
    FXEmpresa->hide();
    FXUtilizador->hide();
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->addWidget(Label2);
    bandLayout->addWidget(FXEmpresa);
    bandLayout->addWidget(FXUtilizador);

    Option1 = new QRadioButton(QStringLiteral("Pedir para entrar no computador remoto;"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    // Asking to enter the remote computer is the preselected kind of message.
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("Apenas enviar informação ao utilizador;"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    Label1 = new QLabel(QStringLiteral("Observações a enviar:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    FXObs = new QLineEdit(this);
    FXObs->setObjectName(QStringLiteral("FXObs"));
    setAccessibleFromLabel(FXObs, Label1);
    Command1 = new QPushButton(QStringLiteral("&Enviar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // As the default button, Send is triggered by Enter in the observations field.
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    FXStatus = new QLabel(this);
    FXStatus->setObjectName(QStringLiteral("FXStatus"));
    FXStatus->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FXStatus, 1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addWidget(Option1);
    layout->addWidget(Option2);
    layout->addWidget(Label1);
    layout->addWidget(FXObs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(420);

    setTabOrder(Option1, Option2);
    setTabOrder(Option2, FXObs);
    setTabOrder(FXObs, Command1);
    setTabOrder(Command1, Command2);

    // The session is a child of the window and is destroyed with it.
    session = new AgentSession(this);
    connect(Command1, &QPushButton::clicked, this, &frmMsg::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmMsg::Command2_Click);
    // Opening a connection sends nothing by itself: sendRequest runs on connected, or is called
    // directly when the session is already usable.
    connect(session, &AgentSession::connected, this, &frmMsg::sendRequest);
    connect(session, &AgentSession::replied, this, &frmMsg::showReply);
    connect(session, &AgentSession::closed, this, [this] { setStatus(QStringLiteral("Ligação fechada.")); });
    connect(session, &AgentSession::failed, this,
            [this](const QString &error) { setStatus(QStringLiteral("Erro: ") + error); });
}

frmMsg::~frmMsg()
{
    // The session goes as the window's child, after our labels are gone: no events from it.
    disconnect(session, nullptr, this, nullptr);
}

void frmMsg::setStatus(const QString &text)
{
    FXStatus->setText(text);
    FXStatus->show();
}

QString frmMsg::workstationAddress(bool &found)
{
    // found is reset first, so a thrown error or a missing row leaves it false.
    found = false;
    if (!Mainfrm || !Mainfrm->mainHost())
        throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
    QComboBox *users = Mainfrm->utilizadorBox();
    if (!users || users->currentIndex() < 0)
        throw OrvaneError(381, QStringLiteral("Invalid property array index"));
    Recordset rs = Mainfrm->mainHost()->cnLic().execute(
        QStringLiteral(
            "SELECT tbUtilizadores.*, tbClients.ip, tbClients.host FROM tbUtilizadores LEFT JOIN tbClients "
            "ON tbUtilizadores.utilizador_id = tbClients.utilizador_id WHERE tbUtilizadores.utilizador_id "
            "= ") +
        QString::number(users->currentData().toInt()));
    QString ip;
    if (!rs.eof()) {
        const QVariant value = rs.field(QStringLiteral("ip"));
        // found means a row exists and its ip is not null.
        found = !value.isNull();
        ip = value.toString();
    }
    rs.close();
    return ip;
}

void frmMsg::Command1_Click()
{
    guarded(proc("Command1_Click"), [this] {
        bool found = false;
        QString address;
        {
            BusyCursor busy;
            address = workstationAddress(found);
        }
        if (!found) {
            ui().message(QStringLiteral("ERRO: Não existe informação sobre o IP do computador remoto."),
                         MsgIcon::Information, kTitle);
            return;
        }
        // A usable session is reused and the request goes straight out; otherwise open starts the
        // connection and the request follows on connected.
        if (session->isUsable()) {
            sendRequest();
        } else {
            session->open(address);
            setStatus(QStringLiteral("A estabelecer ligação ..."));
        }
    });
}

void frmMsg::Command2_Click()
{
    close();
}

void frmMsg::reject()
{
    // Escape is routed through close, so closeEvent shuts the session quietly, as the other ways
    // out do.
    close();
}

void frmMsg::sendRequest()
{
    guarded(proc("Winsock1_Connect"), [this] {
        QString name;
        {
            BusyCursor busy;
            MainHost *host = Mainfrm ? Mainfrm->mainHost() : nullptr;
            name = host ? agent::technicianName(&host->cnLic(), host->userName())
                        : agent::technicianName(nullptr, QString());
        }
        // Checked after the name lookup, so a session that has left the connected state is not
        // written to.
        if (session->state() != QAbstractSocket::ConnectedState)
            return;
        const QString obs = FXObs->text();
        // A remote-access request is sent even with empty observations. Information needs text;
        // without it only a message is shown and the connection stays open.
        if (Option1->isChecked()) {
            session->send(agent::RequestKind::RemoteAccess, name, obs);
            setStatus(kWaiting);
        } else if (!obs.isEmpty()) {
            session->send(agent::RequestKind::Information, name, obs);
            setStatus(QStringLiteral("Ligado, informações enviadas."));
        } else {
            ui().message(QStringLiteral("Tem de indicar o texto a enviar."), MsgIcon::Information, kTitle);
        }
    });
}

void frmMsg::showReply(const agent::Reply &reply)
{
    guarded(proc("Winsock1_DataArrival"), [this, &reply] {
        // Both this window and the editor's window are brought back from minimized so the answer
        // is seen.
        restore(this);
        restore(Mainfrm ? Mainfrm->editorWindow() : nullptr);
        const QString crlf2 = QStringLiteral("\r\n\r\n");
        switch (reply.tag) {
        case agent::ReplyTag::Refused: {
            QString text = QStringLiteral("O utilizador rejeitou o pedido de ligação.");
            if (!reply.text.isEmpty())
                text += crlf2 + QStringLiteral("O utilizador remoto diz:\r\n") + reply.text;
            ui().message(text, MsgIcon::Critical, kTitle);
            setStatus(QStringLiteral("Ligado, o utilizador rejeitou o pedido."));
            break;
        }
        case agent::ReplyTag::Accepted: {
            QString text = QStringLiteral("O utilizador aceitou o pedido de ligação.");
            if (!reply.text.isEmpty())
                text += crlf2 + QStringLiteral("O utilizador diz:\r\n") + reply.text;
            ui().message(text, MsgIcon::Information, kTitle);
            setStatus(QStringLiteral("Ligado, o utilizador aceitou o pedido."));
            // On yes the editor's terminal launch runs and this window closes; on no the window
            // stays open with its status.
            if (ui().question(QStringLiteral(
                                  "Deseja iniciar uma ligação de acesso remoto para este posto de trabalho?"),
                              MsgIcon::Question, QString::fromLatin1(kAppLabel), true)) {
                if (Mainfrm)
                    Mainfrm->launchTerminal();
                close();
            }
            break;
        }
        case agent::ReplyTag::Read:
            ui().message(reply.text.isEmpty() ? QStringLiteral("O utilizador leu a informação enviada.")
                                              : QStringLiteral("O utilizador enviou a seguinte informação.") +
                                                    crlf2 + reply.text,
                         MsgIcon::Information, kTitle);
            setStatus(QStringLiteral("Ligado, O utilizador leu a informação enviada."));
            break;
        // An unknown reply changes nothing, not even the status line.
        case agent::ReplyTag::Unknown:
            break;
        }
    });
}

void frmMsg::closeEvent(QCloseEvent *event)
{
    // Our own close is not the peer's: no status for a window that is going away.
    session->closeQuietly();
    // Always accepted, so the window can be closed even while a request is waiting for an answer.
    event->accept();
}

frmMsg *Command8_Click(EditorHost &editor)
{
    auto *window = new frmMsg(editor.editorWindow());
    // Mainfrm is set before show; the handlers still check it, and workstationAddress throws if it
    // is null.
    window->Mainfrm = &editor;
    if (QComboBox *box = editor.clienteBox())
        window->FXEmpresa->setText(box->currentText());
    if (QComboBox *box = editor.utilizadorBox())
        window->FXUtilizador->setText(box->currentText());
    window->FXEmpresa->show();
    window->FXUtilizador->show();
    window->show();
    // The returned window frees itself on close; the Msg action registered in installRemote
    // discards the pointer.
    return window;
}

} // namespace orvane
