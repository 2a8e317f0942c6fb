#pragma once

#include <QString>

namespace orvane {

// Reversible text cipher for stored passwords: authenticated encryption with a
// per-installation key file. The stored form is one line of text.
// A value that cannot be deciphered reads as empty text.
QString EncipherText(const QString &plain);
QString DecipherText(const QString &stored);

// The key file: ORVANE_KEY_FILE, or "orvane.key" beside the shadow file. It is made
// (32 random bytes, mode 0600) by the first EncipherText that finds it missing.
QString CipherKeyFile();

} // namespace orvane
