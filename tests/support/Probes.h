#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace orvane {
class Connection;
}

namespace orvane::test {

// The first column of the first row, or null when the statement gives no row.
QVariant scalar(Connection &cn, const QString &sql);

// Collects the reports handed to the reporter while it lives.
struct ReportCatcher {
    ReportCatcher();
    ~ReportCatcher();
    ReportCatcher(const ReportCatcher &) = delete;
    ReportCatcher &operator=(const ReportCatcher &) = delete;
    QList<QStringList> reports;
};

} // namespace orvane::test
