#pragma once

#include "customers/CustomerSql.h"

class QComboBox;

namespace orvane {

// Refills a drop-down list (cleared first) with the entries read, and selects the entry with
// this id; with no such entry the list is left without a selection. Entries that could not be
// read (nullopt) leave the list as it was, and only the selection changes.
void refillAndSelect(QComboBox *combo, const std::optional<QList<CustomerSql::ListRow>> &rows, int selectId);

} // namespace orvane
