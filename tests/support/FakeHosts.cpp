/*
 * Implements the fake main window and request editor that tests hand to record windows and
 * editors. The main host opens its licence connection when constructed and counts the refreshes it
 * is asked for. The editor host owns two named combo boxes that tests fill and select by id.
 */
#include "tests/support/FakeHosts.h"

#include <QComboBox>

namespace orvane::test {

FakeMainHost::FakeMainHost(const QString &connectionString, QString userName) : user(std::move(userName))
{
    // Until openMain() is called, this licence connection also answers cnMain().
    open(connectionString);
}

void FakeMainHost::openMain(const QString &connectionString)
{
    m_main.open(connectionString);
    m_mainApart = true;
}

void FakeMainHost::Fill_Working()
{
    // The count is raised before the callback runs, so the callback already sees its own call
    // counted.
    ++fillWorking;
    if (onFillWorking)
        onFillWorking();
}

FakeEditorHost::FakeEditorHost(MainHost *main)
    : FXCliente_Main_ID(new QComboBox(this)), FXUtilizador_ID(new QComboBox(this)), m_main(main)
{
    setWindowTitle(QStringLiteral("Pedido de Assistência"));
    FXCliente_Main_ID->setObjectName(QStringLiteral("FXCliente_Main_ID"));
    FXUtilizador_ID->setObjectName(QStringLiteral("FXUtilizador_ID"));
}

static void selectIn(QComboBox *box, int id, const QString &name)
{
    if (id == 0) {
        box->setCurrentIndex(-1);
        return;
    }
    int index = box->findData(id);
    // An unknown id is appended with name as its text: selecting id 7 in an empty box leaves one
    // entry, at index 0, selected.
    if (index < 0) {
        box->addItem(name, id);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

void FakeEditorHost::selectCustomer(int id, const QString &name)
{
    cliente = id;
    selectIn(FXCliente_Main_ID, id, name);
}

void FakeEditorHost::selectUser(int id, const QString &name)
{
    selectIn(FXUtilizador_ID, id, name);
}

} // namespace orvane::test
