/*
 * Fills the customer box with one item carrying the customer id as its data, and fills the
 * end-user box only when the id is not negative.
 */
#include "tests/remote/FakeEditor.h"

#include <QComboBox>

namespace orvane::test {

FakeEditor::FakeEditor(MainHost *host, int clienteMainId, int utilizadorId, const QString &userText)
    : FakeEditorHost(host)
{
    assist = 1;
    cliente = clienteMainId;
    FXCliente_Main_ID->addItem(QStringLiteral("Cliente %1").arg(clienteMainId), clienteMainId);
    if (utilizadorId >= 0)
        FXUtilizador_ID->addItem(userText, utilizadorId);
}

} // namespace orvane::test
