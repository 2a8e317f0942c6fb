#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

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

// The cells of every row of one statement, its columns looked up once: long lists would
// otherwise spend more on finding columns by name than on their values. Each cell is what
// ListField gives for it.
class ListColumns {
public:
    struct Column {
        QString name;
        int listType = ListText;
    };

    ListColumns(const Recordset &rs, const QList<Column> &columns);

    QStringList texts(const Recordset &rs) const;

private:
    struct Resolved {
        int index = -1; // -1: the statement does not return it
        int listType = ListText;
    };
    QList<Resolved> m_columns;
};

} // namespace orvane
