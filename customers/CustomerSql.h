#pragma once

#include <QString>

class QComboBox;

namespace orvane {

class Connection;

// The statements the customer-record windows share. Keys are whole numbers, so they
// go into the text as they are.
namespace CustomerSql {

QString eventsList();
QString usersList(int clienteMainId);
QString computersList(int clienteMainId);
QString emailsList(int clienteMainId);

// Creates a row holding only its customer and returns the key the server gave it,
// or 0 when the server returned none.
int insertCustomerRow(Connection &cn, const QString &table, int clienteMainId);

// Refills a drop-down list (cleared first) and selects the entry with this id; with no
// such entry the list is left without a selection.
void refillAndSelect(QComboBox *combo, const QString &sql, const QString &textColumn, const QString &idColumn,
                     Connection &cn, int selectId);

} // namespace CustomerSql

} // namespace orvane
