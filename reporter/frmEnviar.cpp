/*
 * Drives one report upload in a modal dialog: a single-shot timer starts the first attempt after
 * kStartDelayMs, and the Reenviar button repeats it after a failure. Each attempt opens the link
 * to the configured server, sends StrEnviar, tells the user the outcome in a message box and sets
 * blOK on success. The close button stays disabled until the first attempt has finished, and both
 * reject and closeEvent go through that button's state, so the window cannot be dismissed before
 * then.
 */
#include "reporter/frmEnviar.h"

#include "foundation/services/UiService.h"
#include "reporter/ReporterSettings.h"
#include "reporter/UploadLink.h"
#include "reporter/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

namespace {
const QString kTitle = QStringLiteral("Relatório de Erros");
}

frmEnviar::frmEnviar(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEnviar"));
    setWindowTitle(QStringLiteral("Enviando Relatório de Erros"));
    setModal(true);
    // Shown without taking focus from the window that was active.
    setAttribute(Qt::WA_ShowWithoutActivating);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
    Label1 = new QLabel(QStringLiteral("Transferindo o relatório de erros."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Aguarde mais alguns momentos"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Command2 = new QPushButton(QStringLiteral("Reenviar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->hide();
    Command1 = new QPushButton(QStringLiteral("Fechar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single-shot and started only by the constructor, so each object makes one automatic attempt.
    Timer1->setSingleShot(true);
    m_link = new UploadLink(this);

    auto *texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(380);
    centreOnScreen(this);

    connect(Timer1, &QTimer::timeout, this, &frmEnviar::sendStep);
    connect(Command2, &QPushButton::clicked, this, &frmEnviar::sendStep);
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    Command1->setEnabled(false);
    Timer1->start(kStartDelayMs);
}

frmEnviar::~frmEnviar() = default;

void frmEnviar::sendStep()
{
    Timer1->stop();
    Command2->hide();
    Label1->show();
    Label2->setText(QStringLiteral("Aguarde mais alguns momentos ..."));
    const bool connected = m_link->open(ReporterSettings::server());
    // Enabled after the first attempt whatever its result, which is what lets reject() hide the
    // window from then on.
    Command1->setEnabled(true);
    // send is tried only when open succeeded; either failure takes the same path below.
    if (connected && m_link->send(StrEnviar)) {
        ui().message(
            QStringLiteral("O Relatório de Erros foi enviado com sucesso! Obrigado pela sua colaboração."),
            MsgIcon::Information, kTitle);
        Label1->hide();
        Label2->setText(QStringLiteral("Relatório enviado com sucesso."));
        blOK = true;
        // On success the link stays open and Reenviar stays hidden.
        return;
    }
    ui().message(
        QStringLiteral("Não foi possível ligar ao servidor, tente novamente. Desde já agradecemos sua "
                       "colaboração."),
        MsgIcon::Information, kTitle);
    // Closing the link before offering Reenviar lets the next attempt call open afresh.
    m_link->close();
    Command2->show();
    Label1->hide();
    Label2->setText(QStringLiteral("O Relatório não foi enviado. Tente novamente."));
}

// Only "Fechar" hides the window, and only once it is enabled.
void frmEnviar::reject()
{
    if (Command1->isEnabled())
        hide();
}

void frmEnviar::closeEvent(QCloseEvent *event)
{
    event->ignore();
    reject();
}

} // namespace orvane
