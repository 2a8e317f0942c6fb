/*
 * Offers to send the saved reports to the collection server. Sending reads the file's whole
 * records, opens the link and sends each record with a pause in between. On cancel, failure or
 * completion it removes from the file only the records already sent. The batch runs inside the
 * click handler, with events let through by the link's waits. Closing and the cancel button
 * therefore only set a flag, which the loop checks before each report. sendingChanged tells
 * Reporter when a batch starts and ends. Declining shows a choice between keeping the file and
 * deleting it.
 */
#include "reporter/frmCheck.h"

#include "foundation/platform/Platform.h"
#include "foundation/services/UiService.h"
#include "reporter/ReporterSettings.h"
#include "reporter/UploadLink.h"
#include "reporter/UploadMessage.h"
#include "reporter/WindowPlacement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Command2's caption doubles as its state: Command2_Click compares it with these texts, so every
// caption set on it must be one of these.
const QString kNaoEnviar = QStringLiteral("Não enviar");
const QString kCancelar = QStringLiteral("&Cancelar");
const QString kFechar = QStringLiteral("&Fechar");

// A word-wrapped label owned by parent, bold on request.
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

frmCheck::frmCheck(ReportFile file, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_file(std::move(file))
{
    setObjectName(QStringLiteral("frmCheck"));
    setWindowTitle(QStringLiteral("Melhoramento de Software"));
    // Because the window deletes itself on close, Reporter's QPointer to it turns null and the
    // next check makes a new window.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *banner = new QFrame(this);
    banner->setAutoFillBackground(true);
    QPalette white = banner->palette();
    white.setColor(QPalette::Window, Qt::white);
    banner->setPalette(white);
    auto *bannerLayout = new QVBoxLayout(banner);
    bannerLayout->addWidget(text(QStringLiteral("Programa de Melhoramento de Software"), banner, true));
    bannerLayout->addWidget(text(QStringLiteral("Ajude no desenvolvimento desta aplicação"), banner));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 8);
    body->addWidget(
        text(QStringLiteral("Durante a execução do programa foram recolhidas algumas informações que "
                            "poderão ajudar no desenvolvimento do software."),
             this));
    body->addWidget(
        text(QStringLiteral("As informações recolhidas contém detalhes importantes sobre o "
                            "funcionamento da aplicação. Contribua para que o software fique mais "
                            "produtivo e completo."),
             this));
    body->addWidget(text(QStringLiteral("Para enviar estas informações clique em 'Enviar Dados'."), this));
    QLabel *note =
        text(QStringLiteral("Nota: as informações recolhidas incluem apenas dados técnicos. Nenhuma "
                            "informação sobre os seus dados guardados no sistema será enviada."),
             this);
    QPalette grey = note->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    note->setPalette(grey);
    body->addWidget(note);

    FrameProgress = new QFrame(this);
    FrameProgress->setObjectName(QStringLiteral("FrameProgress"));
    auto *progressLayout = new QVBoxLayout(FrameProgress);
    progressLayout->addWidget(
        text(QStringLiteral("A enviar informações, aguarde um momento  ..."), FrameProgress));
    ProgressBar1 = new QProgressBar(FrameProgress);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 shows a busy bar until setLineCount gives it a real range.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    progressLayout->addWidget(ProgressBar1);
    FrameProgress->hide();
    body->addWidget(FrameProgress);

    FrameChoice = new QFrame(this);
    FrameChoice->setObjectName(QStringLiteral("FrameChoice"));
    auto *choiceLayout = new QVBoxLayout(FrameChoice);
    choiceLayout->addWidget(text(QStringLiteral("Escolha uma das opções indicadas abaixo?"), FrameChoice));
    Option1 =
        new QRadioButton(QStringLiteral("Guardar relatório e enviar os dados mais tarde."), FrameChoice);
    Option1->setObjectName(QStringLiteral("Option1"));
    // Keeping the report for later is the preselected choice.
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("Não gravar o relatório, nem enviar os dados mais tarde."),
                               FrameChoice);
    Option2->setObjectName(QStringLiteral("Option2"));
    choiceLayout->addWidget(Option1);
    choiceLayout->addWidget(Option2);
    FrameChoice->hide();
    body->addWidget(FrameChoice);

    Command3 = new QPushButton(QStringLiteral("Ver Relatório"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command1 = new QPushButton(QStringLiteral("Enviar Dados"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(kNaoEnviar, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 12);
    buttons->addWidget(Command3);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addLayout(body);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedWidth(480);

    // The link is a child of the window, so it is closed and deleted with it.
    m_link = new UploadLink(this);
    connect(Command1, &QPushButton::clicked, this, &frmCheck::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmCheck::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmCheck::Command3_Click);
    centreOnScreen(this);
}

frmCheck::~frmCheck() = default;

// Reporter calls this with the file's line count; Command1_Click only ever widens the range.
void frmCheck::setLineCount(int lines)
{
    ProgressBar1->setRange(0, lines);
    ProgressBar1->setValue(0);
}

bool frmCheck::event(QEvent *e)
{
    // Top-most again whenever it comes to the front ("Ver Relatório" lowers it).
    if (e->type() == QEvent::WindowActivate && !(windowFlags() & Qt::WindowStaysOnTopHint)) {
        // This runs only while the hint is off, so ordinary activations leave the flags alone.
        // Changing the flag hides the window, which is why show follows.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    }
    return QWidget::event(e);
}

void frmCheck::closeEvent(QCloseEvent *e)
{
    // The batch is running in this window's handler: stop it at the next report instead.
    if (m_sending) {
        // The loop sees the flag before its next report; once m_sending is cleared, a later close
        // goes through.
        m_cancel = true;
        e->ignore();
        return;
    }
    // Outside a batch the window closes normally and deletes itself.
    QWidget::closeEvent(e);
}

void frmCheck::keyPressEvent(QKeyEvent *e)
{
    // A plain window has no default button: Escape and Enter are given the meaning a dialog has.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        // Only unmodified keys are handled, keypad keys included. Escape goes through closeEvent,
        // so during a batch it cancels instead of closing.
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            auto *focused = qobject_cast<QPushButton *>(focusWidget());
            // Enter presses the focused button, or Command1 when focus is not on a button. A
            // hidden or disabled target ignores it, as Command1 does during a batch.
            QPushButton *target = focused ? focused : Command1;
            if (target->isVisible() && target->isEnabled())
                target->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void frmCheck::setSending(bool sending)
{
    // The signal fires only on a real change, so Reporter sees each start and each end once.
    if (m_sending == sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged(sending);
}

void frmCheck::Command3_Click()
{
    // On-top is dropped so the opened report can come to the front; event restores it when this
    // window is activated again.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    ui().openDocument(m_file.path());
}

void frmCheck::Command1_Click()
{
    const std::optional<ReportFile::Contents> read = m_file.read();
    // A missing or unreadable file stops here, before any button or the file changes.
    if (!read) {
        ui().message(QStringLiteral("Não é possível enviar as informações."), MsgIcon::Information,
                     windowTitle());
        return;
    }
    // Only whole reports go: a report cut short would take the fields of the next one with it.
    const QList<ReportRecord> &records = read->records;

    setSending(true);
    Command2->setFocus();
    Command2->setText(kCancelar);
    Command1->setEnabled(false);
    m_cancel = false;
    FrameProgress->show();
    // Each record counts eight lines on the bar. The maximum only grows, so a larger line count
    // set earlier is kept.
    const qsizetype lines = records.size() * ReportRecord::kLineCount;
    if (ProgressBar1->maximum() < lines)
        ProgressBar1->setMaximum(int(lines));

    // Records the socket took whole; only these are removed from the file.
    QList<ReportRecord> sent;
    // With nothing whole to send there is nobody to reach; what is broken is only set aside.
    if (!records.isEmpty() && !m_link->open(ReporterSettings::server())) {
        ui().message(
            QStringLiteral("Não foi possível estabelecer ligação para enviar os dados, tente mais tarde. "
                           "Obrigado"),
            MsgIcon::Information, windowTitle());
        // The window goes back to idle, and the file is left untouched.
        m_link->close();
        backToIdle();
        return;
    }
    // The session user name is the second field of every message.
    const QString user = SessionUserName();
    for (const ReportRecord &record : records) {
        // Cancel is checked before each report. A report already handed to the socket is therefore
        // in sent and is removed.
        if (m_cancel) {
            // The reports already sent go; the rest stay for another time.
            removeSent(sent);
            m_link->close();
            backToIdle();
            return;
        }
        // The bar moves before the send, so a failed report still shows as reached.
        ProgressBar1->setValue(ProgressBar1->value() + ReportRecord::kLineCount);
        if (!m_link->send(UploadMessage::build(record.time, user, record))) {
            // The server went away: this report and the rest were not handed over.
            removeSent(sent);
            m_link->close();
            ui().message(
                QStringLiteral("Não foi possível estabelecer ligação para enviar os dados, tente mais "
                               "tarde. Obrigado"),
                MsgIcon::Information, windowTitle());
            backToIdle();
            return;
        }
        // The pause lets clicks and close events run, and those can set m_cancel before the next
        // report.
        sent << record;
        UploadLink::waitByClock(kMessageSpacingMs);
    }
    // Every whole record was sent. A single rewrite takes them out and sets the broken runs aside,
    // and their count goes to the final message.
    finishAndEnd(sent, read->broken.size());
}

ReportFile::Result frmCheck::removeSent(const QList<ReportRecord> &sent)
{
    // By content, not by place: reports another reporter saved meanwhile stay, and so does
    // every report not sent, whole.
    const ReportFile::Result removed = m_file.removeRecords(sent);
    // A failure is told to the user but does not stop the caller. The result is returned so
    // finishAndEnd can say where the broken lines are.
    if (!removed.ok())
        tellFileFailure(removed);
    return removed;
}

void frmCheck::tellFileFailure(const ReportFile::Result &result)
{
    ui().message(QStringLiteral("Não foi possível atualizar o ficheiro de relatórios %1: %2. Os relatórios "
                                "já enviados poderão voltar a ser enviados.")
                     .arg(m_file.path(), result.why),
                 MsgIcon::Exclamation, windowTitle());
}

// Restores the idle buttons, leaving the file and the bar as they are. m_sending is cleared last,
// after which the window can close again.
void frmCheck::backToIdle()
{
    Command1->setEnabled(true);
    Command1->setFocus();
    Command2->setText(kNaoEnviar);
    setSending(false);
}

void frmCheck::finishAndEnd(const QList<ReportRecord> &sent, qsizetype broken)
{
    // Removal runs even when nothing was sent, so broken runs are moved to the quarantine file all
    // the same.
    const ReportFile::Result removed = removeSent(sent);
    Command1->hide();
    Command2->setText(kFechar);
    // With no broken runs the success text is shown, even after tellFileFailure has reported a
    // failed removal.
    if (broken == 0) {
        ui().message(
            QStringLiteral("Todas as informações foram enviadas com sucesso! Obrigado pela sua colaboração."),
            MsgIcon::Information, windowTitle());
    } else {
        // For example, 3 sent and 1 broken gives the plural text for three reports sent and the
        // singular one for the single damaged report.
        const QString sentText = sent.size() == 1
                                     ? QStringLiteral("Foi enviado 1 relatório.")
                                     : QStringLiteral("Foram enviados %1 relatórios.").arg(sent.size());
        const QString brokenText =
            broken == 1 ? QStringLiteral("1 relatório danificado no ficheiro não pôde ser enviado")
                        : QStringLiteral("%1 relatórios danificados no ficheiro não puderam ser enviados")
                              .arg(broken);
        // Where the broken runs are depends on the rewrite: in the quarantine file if it
        // succeeded, still in the report file if it did not.
        const QString whereText =
            removed.ok() ? (broken == 1 ? QStringLiteral("e foi guardado tal como estava em %1.")
                                        : QStringLiteral("e foram guardados tal como estavam em %1."))
                               .arg(m_file.quarantinePath())
                         : (broken == 1 ? QStringLiteral("e ficou no ficheiro %1.")
                                        : QStringLiteral("e ficaram no ficheiro %1."))
                               .arg(m_file.path());
        ui().message(sentText + QLatin1Char(' ') + brokenText + QLatin1Char(' ') + whereText,
                     MsgIcon::Exclamation, windowTitle());
    }
    // m_sending is cleared before close, since closeEvent would refuse while it is set;
    // endRequested then asks the reporter to end.
    m_link->close();
    setSending(false);
    close();
    Q_EMIT endRequested();
}

void frmCheck::Command2_Click()
{
    // The caption picks the action: Cancelar stops a batch, Não enviar shows the choice, and
    // Fechar ends.
    const QString caption = Command2->text();
    if (caption == kCancelar) {
        m_cancel = true;
    } else if (caption == kNaoEnviar) {
        FrameChoice->show();
        Command1->hide();
        Command2->setText(kFechar);
    } else if (caption == kFechar) {
        // The file is deleted only when the choice is shown and the second option is checked.
        // Otherwise Fechar leaves the file as it is.
        if (FrameChoice->isVisible() && Option2->isChecked()) {
            const ReportFile::Result removed = m_file.remove();
            if (!removed.ok())
                ui().message(QStringLiteral("Não foi possível apagar o ficheiro de relatórios %1: %2.")
                                 .arg(m_file.path(), removed.why),
                             MsgIcon::Exclamation, windowTitle());
        }
        // The window closes and the end is requested even if deleting the file failed.
        close();
        Q_EMIT endRequested();
    }
}

} // namespace orvane
