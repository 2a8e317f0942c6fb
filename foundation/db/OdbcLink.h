#pragma once

#include "foundation/db/DbLink.h"

namespace orvane {

// SQL Server, the production server, through QODBC and FreeTDS. Statements go as written:
// the server speaks T-SQL itself.
class OdbcLink : public DbLink {
public:
    using DbLink::DbLink;

    void execute(const QString &tsql, Recordset::Impl &rs, qint64 *affected) override;

protected:
    void openLink(const ConnectionTarget &target) override;
    bool isBroken(const QSqlError &e) const override;
};

} // namespace orvane
