#pragma once

#include "requests/RequestRules.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace orvane {

class Connection;

// A request as an editor read it: the columns of vwAssist by lower-case name, and the
// last journal row then, so that what others changed afterwards can be told.
struct RequestRow {
    bool found = false;
    QHash<QString, QVariant> values;
    qint64 lastJournalId = 0;

    QVariant value(const QString &column) const { return values.value(column); }
};

// The statements of the request editor's save, delete and checks. A save runs in one
// transaction: it happens whole or not at all.
class RequestStore {
public:
    explicit RequestStore(Connection &cn);

    // "SELECT * FROM vwAssist WHERE assist_id = " and the last journal row of the request.
    RequestRow readRow(int assistId);

    // One column someone else changed after the editor read the request.
    struct Change {
        QString column;
        QString label; // as the editor names the field
        QString before;
        QString now;
    };

    struct SaveResult {
        enum Kind {
            Saved,    // written; `row` is the request as it is now
            Conflict, // someone else changed a field the technician changed too: nothing written
            Deleted,  // the request is gone: nothing written
        } kind = Saved;
        QList<Change> changes; // what others changed since the editor read the request
        QStringList bookings;  // time booked since then: "rui: 25 min (03-03-2009 14:30)"
        RequestRow row;
    };

    // Saves an existing request as the technician changed it: only the fields that differ
    // between `loadedForm` (the window as it was loaded) and `form` are written, and the
    // duration as the technician's own change on top of the current total, journaled under
    // the editor's technician. When another workstation changed one of those fields since
    // `loaded` was read, nothing is written unless `overwrite`.
    SaveResult saveExisting(int assistId, const RequestRow &loaded, const RequestForm &loadedForm,
                            const RequestForm &form, bool overwrite);
    // A new request: the insert, its number and a journal row for a duration other than
    // zero. Fails (nothing written) when the database gives no number.
    int insertNew(const RequestForm &form);

    // What others changed in `now` since `before` was read, and the time booked meanwhile.
    QList<Change> changesSince(const RequestRow &before, const RequestRow &now) const;
    QStringList bookingsSince(int assistId, qint64 lastJournalId);

    // The justification of the hour limit is still to be recorded.
    bool justificationMissing(int assistId);
    // The justification as recorded: its option (1 to 3, null before one was chosen), the
    // end user who approved the work and whether it was verified.
    struct Justification {
        QVariant option;
        QVariant approver;
        QVariant verified;
    };
    std::optional<Justification> justification(int assistId);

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
    // The customer's contract periods as the hour consumption shows them, by column.
    struct Renewal {
        QVariant dataRenova, dataRenovaLast, dataRenovaNext;
        QVariant limiteMensal;
        QVariant duracaoActualHoras, duracaoFacturadasHoras;
        QVariant consumo;
    };
    std::optional<Renewal> renewal(int clienteId);

    // The customer preset for a new request.
    struct Customer {
        QVariant id;
        QString name;
        QVariant prazoResposta;
    };
    std::optional<Customer> presetCustomer(int clienteId);
    // The customer's contact line; null when there is none.
    QVariant contacto(int clienteId);
    // What the deadline of a change of customer is worked out from.
    struct Contract {
        QVariant contrato;
        QVariant prazoResposta;
    };
    std::optional<Contract> contract(int clienteId);
    // The support company's technicians, by user name.
    QStringList technicians();

    // The statements the editor's lists are filled from (with ControlFill, whose rule for
    // failures the lists keep). `clienteLiteral` is the customer's SQL literal.
    static QString customersSql();
    static QString usersSql(const QString &clienteLiteral);
    static QString typesSql(int kind);

private:
    Connection &m_cn;
};

} // namespace orvane
