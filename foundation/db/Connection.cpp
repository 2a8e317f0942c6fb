#include "foundation/db/Connection.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/DbLink.h"
#include "foundation/db/OdbcLink.h"
#include "foundation/db/PgLink.h"
#include "foundation/db/SqliteLink.h"

#include <QAtomicInt>

namespace orvane {

namespace {

constexpr int kErrAlreadyOpen = 3705;

std::unique_ptr<DbLink> makeLink(ConnectionTarget::Kind kind, LinkReports &reports)
{
    switch (kind) {
    case ConnectionTarget::Sqlite:
        return std::make_unique<SqliteLink>(reports);
    case ConnectionTarget::Postgres:
        return std::make_unique<PgLink>(reports);
    default:
        return std::make_unique<OdbcLink>(reports);
    }
}

} // namespace

// The connection only holds the open link: everything a back end does, from opening to
// noticing that its link broke, lives in that back end's link.
struct Connection::Impl {
    QString connectionString;
    LinkReports reports;
    std::unique_ptr<DbLink> link;
    // The link before the last open, kept one generation: the lost-link handler runs inside
    // the broken link and may open the connection again.
    std::unique_ptr<DbLink> retired;
    bool sqlite = false;

    // The link, or 3709 when there is none or it broke.
    DbLink &live()
    {
        if (!link || !link->isOpen())
            reports.fail(kErrConnectionClosed, kClosedText);
        return *link;
    }
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    close();
}

QString Connection::connectionString() const
{
    return d->connectionString;
}

void Connection::setConnectionString(const QString &cs)
{
    d->connectionString = cs;
}

void Connection::open(const QString &connectionString)
{
    if (isOpen())
        d->reports.fail(kErrAlreadyOpen,
                        QStringLiteral("A operação não é permitida quando o objecto está aberto."));
    d->connectionString = connectionString;
    open();
}

void Connection::open()
{
    if (isOpen())
        d->reports.fail(kErrAlreadyOpen,
                        QStringLiteral("A operação não é permitida quando o objecto está aberto."));
    const ConnectionTarget target = parseConnectionString(d->connectionString);
    if (target.kind == ConnectionTarget::Unknown)
        d->reports.fail(kErrProviderNotFound,
                        target.problem.isEmpty() ? QStringLiteral("O fornecedor não foi encontrado. Pode não "
                                                                  "estar instalado correctamente.")
                                                 : target.problem);

    static QAtomicInt counter;
    const QString name = QStringLiteral("orvane-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    close();
    d->retired = std::move(d->link);
    d->sqlite = target.kind == ConnectionTarget::Sqlite;
    d->link = makeLink(target.kind, d->reports);
    d->link->open(target, name);
    d->reports.errors.clear();
}

Connection::State Connection::state() const
{
    return d->link && d->link->isOpen() ? Open : Closed;
}

void Connection::close()
{
    // Closing twice is harmless: callers close "if open" and ignore errors anyway.
    if (d->link)
        d->link->close();
}

Recordset Connection::execute(const QString &sql, qint64 *recordsAffected)
{
    DbLink &link = d->live();
    auto rs = std::make_shared<Recordset::Impl>();
    link.execute(sql, *rs, recordsAffected);
    rs->finish();
    return Recordset(rs);
}

void Connection::beginTrans()
{
    d->live().beginTrans();
}

void Connection::commitTrans()
{
    d->live().commitTrans();
}

void Connection::rollbackTrans()
{
    d->live().rollbackTrans();
}

bool Connection::inTransaction() const
{
    return isOpen() && d->link->inTransaction();
}

QList<DbError> Connection::errors() const
{
    return d->reports.errors;
}

void Connection::clearErrors()
{
    d->reports.errors.clear();
}

void Connection::setLostHandler(std::function<void()> handler)
{
    d->reports.onLost = std::move(handler);
}

bool Connection::isSqlite() const
{
    return d->sqlite;
}

} // namespace orvane
