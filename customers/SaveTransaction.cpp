#include "customers/SaveTransaction.h"

#include "foundation/db/Connection.h"

namespace orvane {

SaveTransaction::SaveTransaction(Connection &cn) : m_cn(cn)
{
    m_cn.execute(QStringLiteral("BEGIN TRANSACTION"));
}

SaveTransaction::~SaveTransaction()
{
    if (!m_open)
        return;
    try {
        m_cn.execute(QStringLiteral("ROLLBACK TRANSACTION"));
    } catch (...) {
        // The failure that brought us here is the one reported; a lost connection has
        // already ended the transaction on the server.
    }
}

void SaveTransaction::commit()
{
    m_cn.execute(QStringLiteral("COMMIT TRANSACTION"));
    m_open = false;
}

} // namespace orvane
