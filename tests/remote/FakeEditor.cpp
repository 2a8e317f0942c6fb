#include "tests/remote/FakeEditor.h"

namespace orvane::test {

FakeMainHost::FakeMainHost(const QString &connectionString, QString user) : m_user(std::move(user))
{
    m_cn.open(connectionString);
}

FakeEditor::FakeEditor(MainHost *host, int clienteMainId, int utilizadorId, const QString &userText)
    : m_host(host), m_cliente(clienteMainId), m_clientes(new QComboBox(this)),
      m_utilizadores(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Pedido de Assistência"));
    m_clientes->addItem(QStringLiteral("Cliente %1").arg(clienteMainId), clienteMainId);
    if (utilizadorId >= 0)
        m_utilizadores->addItem(userText, utilizadorId);
}

} // namespace orvane::test
