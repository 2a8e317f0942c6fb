#pragma once

#include "communications/MailClient.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvane {

class Connection;

// What the request editor shows when a report is made; the report never reads the
// request row, so unsaved edits go into the mail.
struct ReportForm {
    int assistId = 0;
    int tipoIndex = -1; // FXTipo's selected index; 2 is "Máquina Presente"
    QString tipoText;
    QString clienteText;
    QString utilizadorText;
    QDateTime dateReported;
    QString descrit;
    QString descritClosed;
    QString duracao;
    bool terceiros = false;
    bool garantia = false;
    QString tecnico;
    std::optional<int> utilizadorId; // the selected entries' item data
    std::optional<int> clienteId;

    bool presente() const { return tipoIndex == 2; }
};

// Values looked up for a report; each empty when its source is missing.
struct ReportValues {
    QString endUserAddress;
    QString customerAddress;
    QString renewalDate; // "dd-mm-yyyy"
    QString usage;       // "0.00 %"
    QString technicianName;
};

// The support company's contact lines in the footer, kept as settings.
struct CompanyContact {
    QString webAddress;
    QString maintenancePhone;

    static CompanyContact fromSettings();
};

// The opening (0), status (1) and closing (2) reports of a request.
class EmailReport {
public:
    enum Kind { Opening = 0, Status = 1, Closing = 2 };

    static QString endUserAddress(Connection &cn, int utilizadorId);
    // Customer address, renewal date and contract usage.
    static void readCustomer(Connection &cn, int clienteMainId, ReportValues &values);
    static QString technicianName(Connection &cn, const QString &tecnico);

    static QList<MailRecipient> recipients(const QString &endUserAddress, const QString &customerAddress);
    static QString subject(int assistId, int kind);
    // The UPDATE that marks the report as sent; empty for kinds that mark nothing.
    static QString flagStatement(int kind, int assistId);
    // Lines end in LF CR; the last line has no break.
    static QString body(int kind, const ReportForm &form, const ReportValues &values,
                        const CompanyContact &company);
};

} // namespace orvane
