/*
 * Builds the modal error dialog that tells the user a fault was detected and offers to send a
 * report made from the five public fields the caller sets. Detalhes shows detailsText in a
 * frmDetails dialog; the send button builds the upload message at the current clock time and runs
 * a frmEnviar dialog, which is created once and reused across attempts. The dialog is accepted
 * only after an upload reports success, while Não enviar rejects it.
 */
#include "reporter/frmMsg.h"

#include "foundation/platform/Platform.h"
#include "foundation/services/Clock.h"
#include "reporter/ReportRecord.h"
#include "reporter/UploadMessage.h"
#include "reporter/WindowPlacement.h"
#include "reporter/frmDetails.h"
#include "reporter/frmEnviar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Makes a word-wrapped label, optionally bold; wrapping lets the fixed-width dialog take its
// height from the texts.
QLabel *text(const QString &s, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(s, parent);
    label->setWordWrap(true);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

} // namespace

frmMsg::frmMsg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("Relatório de Erros"));
    setModal(true);

    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("Banner"));
    banner->setAutoFillBackground(true);
    QPalette white = banner->palette();
    white.setColor(QPalette::Window, Qt::white);
    banner->setPalette(white);
    auto *bannerLayout = new QHBoxLayout(banner);
    bannerLayout->addWidget(
        text(QStringLiteral("ERRO: Foi detectado um problema no software."), banner, true));

    Command3 = new QPushButton(QStringLiteral("Detalhes"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command1 = new QPushButton(QStringLiteral("Enviar relatório de erros"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("Não enviar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto *body = new QVBoxLayout;
    body->addWidget(
        text(QStringLiteral("Se estava no meio de alguma operação, as informações nas quais estava a "
                            "trabalhar, podem ter sido perdidas."),
             this));
    body->addWidget(text(QStringLiteral("Informe este problema à Vantora."), this, true));
    body->addWidget(
        text(QStringLiteral("O sistema criou um relatório que você nos pode enviar. Esse relatório é "
                            "uma ajuda fundamental para resolver o problema detectado."),
             this));
    body->addWidget(
        text(QStringLiteral("Clique em 'Enviar relatório de erros' para que a Vantora possa iniciar a "
                            "resolução do problema verificado."),
             this));
    body->setContentsMargins(12, 8, 12, 8);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command3);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->setContentsMargins(12, 0, 12, 12);

    auto *layout = new QVBoxLayout(this);
    // No outer margins, so the white banner reaches the dialog edges; body and buttons carry their
    // own margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // A fixed border: the wrapped texts decide the height for the dialog's width.
    setFixedWidth(460);
    // Computed once, after every label is in the layout; changing a text later does not resize the
    // dialog.
    setFixedHeight(layout->totalHeightForWidth(460));

    connect(Command3, &QPushButton::clicked, this, &frmMsg::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &frmMsg::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

frmMsg::~frmMsg() = default;

void frmMsg::showEvent(QShowEvent *event)
{
    // Centred on each show, not only at construction, so a dialog shown again returns to the
    // centre.
    centreOnScreen(this);
    QDialog::showEvent(event);
}

QString frmMsg::detailsText(const QDate &today) const
{
    const QChar lf = QLatin1Char('\n');
    // One field per line after a heading and a blank line, ending with the date as yyyy-MM-dd; an
    // empty field leaves just its label.
    return QStringLiteral("Relatório de erros para a Vantora:") + lf + lf + QStringLiteral("Application: ") +
           pApplication + lf + QStringLiteral("Module DLL:  ") + pModule + lf +
           QStringLiteral("Class Name:  ") + pClass + lf + QStringLiteral("Procedure:   ") + pProcedure + lf +
           QStringLiteral("Description: ") + pDescription + lf + QStringLiteral("Reporting date: ") +
           today.toString(QStringLiteral("yyyy-MM-dd"));
}

QString frmMsg::uploadMessage(const QDateTime &now) const
{
    // The record's last field is left empty; the time comes from the argument and the user name
    // from the session.
    const ReportRecord record{pApplication, pModule, pClass, pProcedure, pDescription, QString()};
    return UploadMessage::build(ReportRecord::messageTime(now), SessionUserName(), record);
}

void frmMsg::Command3_Click()
{
    frmDetails details(detailsText(clock().now().date()), this);
    details.exec();
}

void frmMsg::Command1_Click()
{
    // Disabled while the upload dialog is open and re-enabled whatever its outcome.
    Command1->setEnabled(false);
    // m_enviar is a QPointer, so it reads null after the delete below; while it lives it keeps its
    // state between clicks, including its already spent start timer.
    if (!m_enviar)
        m_enviar = new frmEnviar(this);
    // Rebuilt with the current time on every click, even when the dialog is reused.
    m_enviar->StrEnviar = uploadMessage(clock().now());
    m_enviar->exec();
    Command1->setEnabled(true);
    if (m_enviar->blOK) {
        // Deleted before accept, so the upload dialog is gone when the caller resumes.
        delete m_enviar; // its socket goes with it
        accept();
    }
}

} // namespace orvane
