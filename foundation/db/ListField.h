#pragma once

#include <QString>

namespace orvane {

class Recordset;

// List types of ListField.
enum ListType {
    ListDate = 1,     // "dd-mm-yyyy"
    ListNumber = 2,   // "#,##0.00;- #,##0.00"
    ListText = 3,     // unformatted
    ListEuro = 4,     // "€ #,##0.00;€ -#,##0.00"
    ListPercent = 5,  // "0.00 %"
    ListWhole = 6,    // rounded, "#,##0"
    ListDateTime = 7, // "dd-mm-yyyy Hh:Nn:Ss"
    ListIsoDate = 8,  // "yyyy-mm-dd"
};

// One column of the current row as list-cell text. A null value or a column the row
// does not have gives " ", so every cell has at least one character.
QString ListField(const Recordset &rs, const QString &column, int listType);

} // namespace orvane
