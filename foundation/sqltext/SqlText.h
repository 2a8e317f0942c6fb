#pragma once

#include <QString>
#include <QVariant>

namespace orvane {

// SQL type codes of SqlValue.
enum SqlType { SqlDate = 1, SqlNumber = 2, SqlText = 3, SqlTextNotNull = 4, SqlDateTime = 5, SqlLike = 6,
               SqlNumber2 = 7 };

// Value to T-SQL literal. Never throws: bad input gives "null".
QString SqlValue(const QVariant &value, int sqlType);
// Escapes apostrophes as "' + CHAR(39) + '".
QString Trtf(const QString &text);
QString ReplaceChar(const QVariant &value, const QString &find, const QString &replacement);
QString DecimalSeparator();
// The platform value formatter: "#,##0.00;- #,##0.00", "0.00 %", "dd-mm-yyyy Hh:Nn:Ss", ...
QString FormatValue(const QVariant &value, const QString &picture);

} // namespace orvane
