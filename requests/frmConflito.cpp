/*
 * Builds the dialog that lists a save conflict and records which of three buttons ended it. The
 * constructor fills a read-only box from changesText. Each button calls choose, which stores its
 * Choice in the public field and closes the dialog. The third button is the default, so Enter goes
 * back to editing.
 */
#include "requests/frmConflito.h"

#include "foundation/ui/Accessibility.h"
#include "requests/HeaderBand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

frmConflito::frmConflito(int assistId, const RequestStore::SaveResult &conflict, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConflito"));
    setWindowTitle(QStringLiteral("Pedido alterado entretanto"));
    // Only a title and a close button; closing that way leaves choice at its initial
    // BackToEditing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeHeaderBand(this, QStringLiteral("O PEDIDO FOI ALTERADO DEPOIS DE O ABRIR.")));

    auto *intro = new QLabel(QStringLiteral("Enquanto o editava, o pedido Nº %1 foi alterado noutro "
                                            "posto ou noutra janela:")
                                 .arg(assistId),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    FXAlteracoes = new QPlainTextEdit(this);
    FXAlteracoes->setObjectName(QStringLiteral("FXAlteracoes"));
    FXAlteracoes->setReadOnly(true);
    FXAlteracoes->setPlainText(changesText(conflict));
    FXAlteracoes->setMinimumSize(460, 200);
    // Gives the read-only box the intro text as its accessible name.
    setAccessibleFromLabel(FXAlteracoes, intro);
    layout->addWidget(FXAlteracoes);

    auto *help = new QLabel(
        QStringLiteral("Recarregar: mostra o pedido como está agora; o que escreveu fica na área de "
                       "transferência, para o colar.\n"
                       "Gravar por cima: grava os campos que alterou por cima das alterações dos outros.\n"
                       "Voltar à edição: não grava nada."),
        this);
    help->setWordWrap(true);
    layout->addWidget(help);

    auto *buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("&Recarregar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("&Gravar por cima"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("&Voltar à edição"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] { choose(Choice::Reload); });
    connect(Command2, &QPushButton::clicked, this, [this] { choose(Choice::Overwrite); });
    connect(Command3, &QPushButton::clicked, this, [this] { choose(Choice::BackToEditing); });
}

frmConflito::~frmConflito() = default;

void frmConflito::choose(Choice c)
{
    choice = c;
    // Reload and overwrite both end Accepted, so the caller has to read choice to tell them apart.
    done(c == Choice::BackToEditing ? QDialog::Rejected : QDialog::Accepted);
}

// Each change takes three lines: the label, then indented before and after values, such as
// "Garantia", "    antes: Não", "    agora: Sim". Bookings follow under their own heading only
// when there are any.
QString frmConflito::changesText(const RequestStore::SaveResult &conflict)
{
    QStringList lines;
    for (const RequestStore::Change &change : conflict.changes) {
        lines << change.label;
        lines << QStringLiteral("    antes: ") + change.before;
        lines << QStringLiteral("    agora: ") + change.now;
    }
    if (!conflict.bookings.isEmpty()) {
        lines << QStringLiteral("Tempo registado entretanto:");
        for (const QString &booking : conflict.bookings)
            lines << QStringLiteral("    ") + booking;
    }
    // No trailing newline; the text is empty when nothing changed and nothing was booked.
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvane
