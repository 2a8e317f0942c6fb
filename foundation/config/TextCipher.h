#pragma once

#include <QString>
#include <optional>

namespace orvane {

// Reversible text cipher for stored passwords: authenticated encryption with a
// per-installation key file. The stored form is one line of text.
//
// Failure is never an empty text: both return nullopt (and say why in problem) when the
// key cannot be read or made, or the stored text is not one of ours. An empty text
// enciphers to, and deciphers from, an empty text.
std::optional<QString> EncipherText(const QString &plain, QString *problem = nullptr);
std::optional<QString> DecipherText(const QString &stored, QString *problem = nullptr);

// The key file: ORVANE_KEY_FILE, or "orvane.key" beside the shadow file. It is made
// (32 random bytes, mode 0600) by the first EncipherText that finds it missing.
QString CipherKeyFile();

} // namespace orvane
