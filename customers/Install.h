#pragma once

namespace orvane {

// Gives the request editor its "Novo" and "Abrir" actions: the end-user record.
void installCustomers();

} // namespace orvane
