/*
 * Provides two test probes: a helper that reads one value from a query, and a catcher that sends
 * reporter output into a list while it lives.
 */
#include "tests/support/Probes.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ReporterClient.h"

namespace orvane::test {

QVariant scalar(Connection &cn, const QString &sql)
{
    Recordset rs = cn.execute(sql);
    const QVariant v = rs.eof() ? QVariant() : rs.value(0);
    rs.close();
    return v;
}

ReportCatcher::ReportCatcher()
{
    ReporterClient::setSink([this](const QStringList &args) { reports.append(args); });
}

ReportCatcher::~ReportCatcher()
{
    // An empty sink is installed again, so later reports stop reaching this destroyed object.
    ReporterClient::setSink({});
}

} // namespace orvane::test
