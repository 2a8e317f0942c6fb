#pragma once

#include "tests/support/FakeHosts.h"
#include "tests/support/Probes.h"

#include <QStringList>

class QComboBox;

namespace orvane::test {

// Customer 1 "Farmácia" with events 1 "Telefonar", 2 "Actualizar antivírus", 3 "Visitar";
// end users 1 "Dona Rosa" (event 2, deactivated, computer 10 and account 20) and
// 2 "Sr. Alves" (nothing linked); computers 10 "PC-ROSA" 10.0.0.5, 11 "PC-CAIXA" without
// an IP, 12 with neither; accounts 20 rosa@ and 21 geral@. Customer 2 with its own
// computer 13, account 22 and user 3. Any update that writes the text 'FALHA' fails.
extern const char *const kCustomersFixtureSql;

// (item data, text) of every entry, in order.
QStringList entries(const QComboBox *combo);

} // namespace orvane::test
