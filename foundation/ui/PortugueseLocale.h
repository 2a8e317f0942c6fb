#pragma once

namespace orvane {

// European Portuguese for every date, month and day name and number the program shows,
// whatever language the session is set to. Call once, before the first window is made.
void applyPortugueseLocale();

} // namespace orvane
