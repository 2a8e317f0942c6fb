#pragma once

#include <QList>
#include <QString>
#include <optional>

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

// One entry of a drop-down list: its key and the text shown.
struct ListRow {
    int id = 0;
    QString text;
    bool operator==(const ListRow &) const = default;
};

// The entries of a list statement, read as every drop-down fill reads them: both column
// names must match the result exactly, letter case included (otherwise no entries); a row
// with a null in either is skipped; a key must be a whole number. A failure is reported
// under the fill's own name: a statement that did not run gives nullopt (the list keeps
// what it showed); the entries stop before a row that cannot be read.
std::optional<QList<ListRow>> listRows(Connection &cn, const QString &sql, const QString &textColumn,
                                       const QString &idColumn);

} // namespace CustomerSql

} // namespace orvane
