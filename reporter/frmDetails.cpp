/*
 * Shows a given text in a read-only, grey-backed tool dialog that is modal and stays on top; its
 * one button accepts the dialog, so a caller's exec() returns once the user closes it.
 */
#include "reporter/frmDetails.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

frmDetails::frmDetails(const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(QStringLiteral("Detalhes do Relatório de Erros"));
    setModal(true);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setPlainText(text);
    // The accessible name reuses the window title, so this line must come after setWindowTitle
    // above.
    Text1->setAccessibleName(windowTitle());
    QPalette grey = Text1->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    Text1->setPalette(grey);

    Command1 = new QPushButton(QStringLiteral("&Fechar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Accepting, rather than only hiding, is what ends a modal exec() call.
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    resize(480, 300);
}

frmDetails::~frmDetails() = default;

} // namespace orvane
