#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

class Recordset;

// One row of the call log as the list shows it.
struct CallRow {
    static constexpr int kEstado = 4;
    static constexpr int kChave = 5; // hidden: the customer key of the caller's contact

    QString key;       // "#" + rdis_id
    QStringList texts; // Data, Nº Chamador, Nome, Nº Destino, Estado, chave
    bool answered = false;

    static CallRow fromRecord(const Recordset &rs);
    static QString estado(bool answered);
};

} // namespace orvane
