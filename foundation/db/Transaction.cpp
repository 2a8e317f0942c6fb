#include "foundation/db/Transaction.h"

#include "foundation/db/Connection.h"

namespace orvane {

DbTransaction::DbTransaction(Connection &cn) : m_cn(cn)
{
    m_cn.beginTrans();
}

DbTransaction::~DbTransaction()
{
    if (m_done)
        return;
    try {
        m_cn.rollbackTrans();
    } catch (...) {
        // A broken link has rolled back already; the caller reports the first failure.
    }
}

void DbTransaction::commit()
{
    m_done = true;
    m_cn.commitTrans();
}

} // namespace orvane
