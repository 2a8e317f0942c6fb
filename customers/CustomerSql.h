#pragma once

#include <QString>

class QComboBox;

namespace orvane {

class Connection;

// The statements the customer-record windows share. Keys are whole numbers, so they
// go into the text as they are.
namespace CustomerSql {

// ADO's "no current record": what reading the missing key of a new row raises.
constexpr int kErrNoCurrentRecord = 3021;

QString eventsList();
QString usersList(int clienteMainId);
QString computersList(int clienteMainId);
QString emailsList(int clienteMainId);

// Creates a row holding only its customer and returns the key the server gave it. A
// server that gives no key fails the save (kErrNoCurrentRecord): going on with 0 would
// write to, and link records to, a row that does not exist.
int insertCustomerRow(Connection &cn, const QString &table, int clienteMainId);

// Refills a drop-down list (cleared first) and selects the entry with this id; with no
// such entry the list is left without a selection.
void refillAndSelect(QComboBox *combo, const QString &sql, const QString &textColumn, const QString &idColumn,
                     Connection &cn, int selectId);

} // namespace CustomerSql

} // namespace orvane
