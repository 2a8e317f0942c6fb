#pragma once

#include <QDate>
#include <QString>

namespace orvane {

// The statements of the call log.
class CallQueries {
public:
    // Calls between two whole days, with the caller's contact where the number is known.
    static QString calls(const QDate &start, const QDate &end);
    static QString setAnswered(qint64 rdisId, bool answered);
    static QString customerByKey(const QString &chave);
};

} // namespace orvane
