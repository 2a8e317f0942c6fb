#pragma once

#include "requests/RequestRules.h"

#include <QDateTime>
#include <QVariant>
#include <optional>

namespace orvane {

class Connection;

// The statements of the request editor's save, delete and checks, one by one on cnLic and
// without a transaction: a failure ends the operation after the statements already run.
class RequestStore {
public:
    explicit RequestStore(Connection &cn);

    // An existing request: a journal row for a duration changed by hand (the difference,
    // under the editor's technician), then the update.
    void saveExisting(int assistId, const RequestForm &form);
    // A new request: the insert, its number, and a journal row for a duration other than
    // "0". Returns 0 when the database gave no number (then nothing is journaled).
    int insertNew(const RequestForm &form);

    // The justification of the hour limit is still to be recorded.
    bool justificationMissing(int assistId);

    enum class ReportState { NoRow, AlreadySent, NotSent };
    // The closing report when `closing`, else the opening report.
    ReportState reportState(int assistId, bool closing);

    void remove(int assistId);

    // Start of the customer's current contract period, when there is one.
    std::optional<QDateTime> renovationStart(int clienteId);

    struct Period {
        std::optional<QDateTime> dataRenova;
        QVariant consumo;
    };
    std::optional<Period> period(int clienteId);

private:
    void journal(int assistId, const QString &tecnico, const QString &duracao);

    Connection &m_cn;
};

} // namespace orvane
