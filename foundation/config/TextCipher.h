#pragma once

#include <QString>

namespace orvane {

// Reversible text cipher for stored passwords: authenticated encryption with a
// per-installation key file. The stored form is one line of text.
// A value that cannot be deciphered reads as empty text.
QString EncipherText(const QString &plain);
QString DecipherText(const QString &stored);

} // namespace orvane
