#pragma once

#include "foundation/db/Connection.h"

namespace orvane::fuzz {

// A real SQLite database file with one table "t (v TEXT)", opened once through Connection
// as the application opens its own: the statements run translated, as they would there.
Connection &sqliteConnection();

} // namespace orvane::fuzz
