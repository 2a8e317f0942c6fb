#pragma once

#include "foundation/db/DbLink.h"

#include <libpq-fe.h>
#include <optional>

namespace orvane {

// The server back end for teams: PostgreSQL through the Qt driver's session, statements
// translated from T-SQL and run on libpq itself.
class PgLink : public DbLink {
public:
    using DbLink::DbLink;
    ~PgLink() override;

    void execute(const QString &tsql, Recordset::Impl &rs, qint64 *affected) override;

protected:
    void openLink(const ConnectionTarget &target) override;
    void commitWork() override;
    bool isBroken(const QSqlError &e) const override;
    void release() override;

private:
    // PostgreSQL ends a transaction at its first failed statement and answers a later COMMIT
    // with a rollback that is no error.
    bool serverAbortedTransaction() const;
    // A failed statement on a link that is gone: the server stopped, restarted or dropped us.
    bool serverLinkIsBroken(const QString &state, const QString &text) const;
    void executeLibpq(const QString &text, Recordset::Impl &rs, qint64 *affected);

    TsqlTranslator translator;
    PGconn *m_handle = nullptr; // owned by the Qt driver
    // @@Identity: the key of this session's last insert.
    std::optional<qint64> m_identity;
};

} // namespace orvane
