/*
 * Shows a modal dialog that chooses between a remote-control program and Remote Desktop, each with
 * its own credentials list. The remote-control list gets its entries once, from the local
 * RemoteSettings. The Remote Desktop list is rebuilt from the licence connection each time focus
 * enters it, and the earlier choice is kept. The event filter makes the bold program labels act as
 * their options and starts each rebuild. OK, Escape and the close box all accept; only the
 * Cancelar button sets Cancelar and rejects. runTerminalDialog shows the dialog through an
 * installed runner or through exec().
 */
#include "remote/frmPedidoTerminal.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/ListFill.h"
#include "remote/RemoteSettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// A function-local static shared by every dialog; it starts empty, which means exec().
TerminalDialogRunner &runner()
{
    static TerminalDialogRunner r;
    return r;
}

// The pointing-hand cursor marks the label as clickable; eventFilter turns a click into choosing
// that label's option.
QLabel *boldLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

// Replaces the runner for every later dialog; passing an empty function restores exec().
void setTerminalDialogRunner(TerminalDialogRunner r)
{
    runner() = std::move(r);
}

// This blocks only when no runner is installed; a runner decides for itself whether and how long
// to drive the dialog.
void runTerminalDialog(frmPedidoTerminal &dialog)
{
    if (runner())
        runner()(dialog);
    else
        dialog.exec();
}

frmPedidoTerminal::frmPedidoTerminal(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPedidoTerminal"));
    setWindowTitle(QStringLiteral("Ligação por Terminal"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *header = new QLabel(QStringLiteral("Ligação por Acesso Remoto (Terminal Connection)"), this);
    header->setObjectName(QStringLiteral("Label1"));
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);

    Option4 = new QRadioButton(QStringLiteral("Estabelecer ligação remota através de"), this);
    Option4->setObjectName(QStringLiteral("Option4"));
    Label3 = boldLabel(QStringLiteral("DameWare Remote Control"), this, "Label3");
    Label6 = new QLabel(QStringLiteral("Utilizar as seguintes credênciais:"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    FXUtilizador_ID_DameWare = new QComboBox(this);
    FXUtilizador_ID_DameWare->setObjectName(QStringLiteral("FXUtilizador_ID_DameWare"));
    setAccessibleFromLabel(FXUtilizador_ID_DameWare, Label6);

    Option5 = new QRadioButton(QStringLiteral("Estabelecer ligação remota através de"), this);
    Option5->setObjectName(QStringLiteral("Option5"));
    Label4 = boldLabel(QStringLiteral("Remote Desktop Connection (RDP)"), this, "Label4");
    Label5 = new QLabel(QStringLiteral("Utilizar as seguintes credênciais:"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    FXUtilizador_ID = new QComboBox(this);
    FXUtilizador_ID->setObjectName(QStringLiteral("FXUtilizador_ID"));
    setAccessibleFromLabel(FXUtilizador_ID, Label5);
    // The two options and their credential lists share captions; the program name tells them apart.
    Option4->setAccessibleName(Option4->text() + QLatin1Char(' ') + Label3->text());
    Option5->setAccessibleName(Option5->text() + QLatin1Char(' ') + Label4->text());
    FXUtilizador_ID_DameWare->setAccessibleName(Label6->text() + QLatin1Char(' ') + Label3->text());
    FXUtilizador_ID->setAccessibleName(Label5->text() + QLatin1Char(' ') + Label4->text());

    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // This makes Enter press OK.
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto *grid = new QGridLayout;
    grid->addWidget(Option4, 0, 0);
    grid->addWidget(Label3, 0, 1);
    grid->addWidget(Label6, 1, 0);
    grid->addWidget(FXUtilizador_ID_DameWare, 1, 1);
    grid->addWidget(Option5, 2, 0);
    grid->addWidget(Label4, 2, 1);
    grid->addWidget(Label5, 3, 0);
    grid->addWidget(FXUtilizador_ID, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The program labels are left out of the tab order; they are reached by mouse only.
    setTabOrder(Option4, FXUtilizador_ID_DameWare);
    setTabOrder(FXUtilizador_ID_DameWare, Option5);
    setTabOrder(Option5, FXUtilizador_ID);
    setTabOrder(FXUtilizador_ID, Command1);
    setTabOrder(Command1, Command2);

    // The first entry has no data; index 1, the configured support account, is the one selected at
    // start.
    FXUtilizador_ID_DameWare->addItem(QStringLiteral("[Administrator Account]"));
    // The account the launch will use, as configured on this machine.
    FXUtilizador_ID_DameWare->addItem(RemoteSettings::load().supportAccount);
    FXUtilizador_ID_DameWare->setCurrentIndex(1);
    // setChecked does not emit clicked, so Option4_Click is called directly to set the lists'
    // enabled state to match.
    Option4->setChecked(true);
    Option4_Click();

    // Mouse releases on the two labels and focus on the Remote Desktop list are handled in
    // eventFilter.
    Label3->installEventFilter(this);
    Label4->installEventFilter(this);
    FXUtilizador_ID->installEventFilter(this);
    connect(Option4, &QRadioButton::clicked, this, &frmPedidoTerminal::Option4_Click);
    connect(Option5, &QRadioButton::clicked, this, &frmPedidoTerminal::Option5_Click);
    connect(Command1, &QPushButton::clicked, this, &frmPedidoTerminal::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPedidoTerminal::Command2_Click);
}

frmPedidoTerminal::~frmPedidoTerminal() = default;

void frmPedidoTerminal::chooseRemoteDesktop()
{
    Option5->setChecked(true);
    Option5_Click();
}

// Only the chosen option's list can be edited; Option5_Click does the reverse.
void frmPedidoTerminal::Option4_Click()
{
    FXUtilizador_ID_DameWare->setEnabled(true);
    FXUtilizador_ID->setEnabled(false);
}

void frmPedidoTerminal::Option5_Click()
{
    FXUtilizador_ID_DameWare->setEnabled(false);
    FXUtilizador_ID->setEnabled(true);
}

void frmPedidoTerminal::FXUtilizador_ID_GotFocus()
{
    // An empty list is left as it is, so a rebuild happens only once the list holds at least one
    // entry.
    if (FXUtilizador_ID->count() < 1)
        return;
    Procedure proc{QStringLiteral("frmPedidoTerminal"), QStringLiteral("FXUtilizador_ID_GotFocus")};
    proc.busy = true;
    guarded(proc, [this] {
        if (!m_cnLic)
            throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
        // The current entry's data is kept before clearing: 0 for the administrator entry,
        // otherwise a utilizador_id.
        const QVariant remembered =
            FXUtilizador_ID->currentIndex() >= 0 ? FXUtilizador_ID->currentData() : QVariant();
        FXUtilizador_ID->clear();
        // The administrator entry always comes first, with data 0, ahead of the customer's users
        // sorted by descrit.
        FXUtilizador_ID->addItem(QStringLiteral("[Administrator Account]"), 0);
        // Cliente_Main_ID goes into the query as a number, so it must be set before focus first
        // enters the list.
        ControlFill(
            FXUtilizador_ID,
            QStringLiteral("SELECT utilizador_id, descrit FROM tbUtilizadores WHERE cliente_main_id = ") +
                QString::number(Cliente_Main_ID) + QStringLiteral(" ORDER BY descrit"),
            QStringLiteral("descrit"), QStringLiteral("utilizador_id"), *m_cnLic, false);
        // Selects again, by its data, the entry chosen before the rebuild; for example, user 17
        // comes back selected if that row is still returned.
        SetControlValue(FXUtilizador_ID, remembered, FieldGeneral);
    });
}

void frmPedidoTerminal::Command1_Click()
{
    // The dialog is hidden first; done(Accepted) then ends exec() with Accepted.
    hide();
    done(Accepted);
}

void frmPedidoTerminal::Command2_Click()
{
    // This is set before done, so a caller that reads Cancelar after exec() returns sees it.
    Cancelar = true;
    hide();
    done(Rejected);
}

void frmPedidoTerminal::reject()
{
    // Escape and the close box leave as OK does: only Cancelar cancels.
    Command1_Click();
}

void frmPedidoTerminal::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps Qt from closing the window itself; Command1_Click ends it as an
    // accept instead.
    event->ignore();
    Command1_Click();
}

bool frmPedidoTerminal::eventFilter(QObject *watched, QEvent *event)
{
    // Releasing the mouse on a program label does what clicking its option does.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label3) {
            Option4->setChecked(true);
            Option4_Click();
        } else if (watched == Label4) {
            Option5->setChecked(true);
            Option5_Click();
        }
    } else if (event->type() == QEvent::FocusIn && watched == FXUtilizador_ID) {
        // Coming back from the list's own pop-up or from another program is not entering it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus that enters from the keyboard or from a mouse click starts a rebuild of the list.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            FXUtilizador_ID_GotFocus();
    }
    // The event is always passed on, so the labels and the list still receive it.
    return QDialog::eventFilter(watched, event);
}

} // namespace orvane
