#pragma once

namespace orvane {

// How a list column's cells compare when the list is sorted by it.
enum class SortKind {
    Text,     // case-insensitive, by the collation
    Number,   // whole or decimal numbers, with the locale's group separators
    Duration, // "Nn:Ss", "Hh:Nn:Ss" or a plain number of minutes
    DateTime, // "dd-mm-yyyy Hh:Nn:Ss" or "yyyy-mm-dd Hh:Nn", date alone too
};

} // namespace orvane
