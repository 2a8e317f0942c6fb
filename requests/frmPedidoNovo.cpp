/*
 * Asks for the kind of a new request: the combo is filled from RequestKinds::texts() with nothing
 * selected, and OK is refused until a kind is chosen. Every way out (OK, "&Cancelar", Escape or
 * the close box) sets Cancelar and only hides the window, so whoever opened it can still read
 * Cancelar and FXTipo afterwards.
 */
#include "requests/frmPedidoNovo.h"

#include "foundation/services/UiService.h"
#include "foundation/ui/Accessibility.h"
#include "requests/HeaderBand.h"
#include "requests/RequestKinds.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvane {

frmPedidoNovo::frmPedidoNovo(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPedidoNovo"));
    setWindowTitle(QStringLiteral("Novo Pedido de Assistência"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    // The dialog takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeHeaderBand(this, QStringLiteral("Novo Pedido de Assistência")));

    auto *label = new QLabel(QStringLiteral("Tipo de Assistência:"), this);
    FXTipo = new QComboBox(this);
    FXTipo->setObjectName(QStringLiteral("FXTipo"));
    FXTipo->addItems(RequestKinds::texts());
    // Index -1 leaves no kind preselected, which Command2_Click treats as no choice made.
    FXTipo->setCurrentIndex(-1);
    setAccessibleFromLabel(FXTipo, label);
    layout->addWidget(label);
    layout->addWidget(FXTipo);

    auto *buttons = new QHBoxLayout;
    Command2 = new QPushButton(QStringLiteral("&OK"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Enter in the combo presses OK.
    Command2->setDefault(true);
    Command1 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    layout->addLayout(buttons);

    connect(Command2, &QPushButton::clicked, this, &frmPedidoNovo::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &frmPedidoNovo::Command1_Click);
}

frmPedidoNovo::~frmPedidoNovo() = default;

void frmPedidoNovo::Command2_Click()
{
    // With no choice the dialog stays open and Cancelar keeps whatever value it had.
    if (FXTipo->currentIndex() < 0) {
        ui().message(QStringLiteral("Tem de selecionar um dos tipos de assistência."), MsgIcon::Information,
                     windowTitle());
        return;
    }
    // Hidden rather than accepted, so the dialog object and its selection stay readable.
    Cancelar = false;
    hide();
}

void frmPedidoNovo::Command1_Click()
{
    Cancelar = true;
    hide();
}

void frmPedidoNovo::reject()
{
    // Escape cancels the new request, as "&Cancelar".
    Cancelar = true;
    hide();
}

void frmPedidoNovo::closeEvent(QCloseEvent *event)
{
    // The close box, as Escape, cancels the new request; only hide, so the editor can still
    // read the answer.
    Cancelar = true;
    // A close while visible is turned into a hide; once hidden, the base class handles the event
    // as usual.
    if (isVisible()) {
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
}

void frmPedidoNovo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the dialog in the screen's available area: with an available centre of (960, 520)
    // and a rect centre of (150, 60), it moves to (810, 460).
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace orvane
