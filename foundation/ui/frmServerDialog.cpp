/*
 * Shows a warning while the data server cannot be reached and lets the user ask for another try.
 * The retry button sets TryAgain, disables itself and closes; closing while visible only hides,
 * and every hide the program makes emits hidden(). WidgetServerDialog wraps one such dialog behind
 * the ServerDialog interface and forwards hidden(). installWidgetServerDialog registers a factory
 * that makes one wrapper per call.
 */
#include "foundation/ui/frmServerDialog.h"

#include "foundation/db/ServerDialogHost.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane {

frmServerDialog::frmServerDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmServerDialog"));
    setWindowTitle(QStringLiteral("Ligação ao Servidor de Dados (SQL)"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignTop);

    Label1 = new QLabel(QStringLiteral("Problemas na ligação ao servidor de dados."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    Label2_0 =
        new QLabel(QStringLiteral("Possivelmente o servidor SQL está desligado ou inacessível."), this);
    Label2_0->setObjectName(QStringLiteral("Label2_0"));
    Label2_1 =
        new QLabel(QStringLiteral("Certifique-se de que o respectivo servidor está ligado, e depois tente "
                                  "forçar a ligação carregando em 'Ligar ao servidor SQL'."),
                   this);
    Label2_1->setObjectName(QStringLiteral("Label2_1"));
    Label2_1->setWordWrap(true);

    Command1 = new QPushButton(QStringLiteral("&Ligar ao servidor SQL"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("&Sair"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Only the retry button shows at first; the exit button's handler clears TryAgain.
    Command2->setVisible(false);
    Command1->setDefault(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2_0);
    texts->addWidget(Label2_1);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Gives the wrapped label a width to wrap at; the fixed-size constraint then locks the dialog
    // to its layout's size hint, so it cannot be resized.
    Label2_1->setMinimumWidth(360);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &frmServerDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmServerDialog::Command2_Click);
}

frmServerDialog::~frmServerDialog() = default;

void frmServerDialog::Command1_Click()
{
    // Stays disabled until a caller re-enables it through setButtonEnabled.
    Command1->setEnabled(false);
    m_tryAgain = true;
    close();
}

void frmServerDialog::Command2_Click()
{
    m_tryAgain = false;
    close();
}

void frmServerDialog::reject()
{
    // Escape leaves TryAgain as it is, like the close box.
    close();
}

void frmServerDialog::closeEvent(QCloseEvent *event)
{
    // A visible dialog ignores the close and hides instead, so it stays alive with TryAgain
    // readable, and hideEvent emits hidden(). Only a dialog that is already hidden gets QDialog's
    // own close handling.
    if (isVisible()) {
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
}

void frmServerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres on the screen the dialog is on, or else the primary one. Subtracting rect().center()
    // puts the dialog's middle, not its corner, at the middle of the available area.
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmServerDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Spontaneous hides come from the window system, such as minimizing; only hides the program
    // makes emit hidden().
    if (!event->spontaneous())
        Q_EMIT hidden();
}

namespace {

class WidgetServerDialog : public ServerDialog {
public:
    // The dialog has no parent, so this wrapper owns it and deletes it in its destructor.
    WidgetServerDialog() : m_dialog(new frmServerDialog)
    {
        connect(m_dialog, &frmServerDialog::hidden, this, &ServerDialog::hidden);
    }
    ~WidgetServerDialog() override { delete m_dialog; }

    void showDialog() override
    {
        m_dialog->show();
        m_dialog->raise();
        // repaint paints at once rather than waiting for the event loop.
        m_dialog->repaint();
    }
    void setButtonEnabled(bool enabled) override { m_dialog->button()->setEnabled(enabled); }
    bool isDialogVisible() const override { return m_dialog->isVisible(); }
    bool tryAgain() const override { return m_dialog->tryAgain(); }

private:
    frmServerDialog *m_dialog;
};

} // namespace

void installWidgetServerDialog()
{
    setServerDialogFactory([] { return std::make_unique<WidgetServerDialog>(); });
}

} // namespace orvane
