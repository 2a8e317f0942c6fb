#pragma once

#include <QString>
#include <optional>

namespace orvane {

// Which key a text is enciphered with.
enum class CipherKey {
    // The machine's: settings every technician's program must read back (the database
    // password). Readable by the group "orvane" when that group exists.
    Machine,
    // The user's own: secrets only this account may read back (the remembered login).
    User,
};

// Reversible text cipher for stored passwords: authenticated encryption with a key file.
// The stored form is one line of text and names its key, so deciphering needs no choice.
//
// Failure is never an empty text: both return nullopt (and say why in problem) when the
// key cannot be read or made, or the stored text is not one of ours. An empty text
// enciphers to, and deciphers from, an empty text.
std::optional<QString> EncipherText(const QString &plain, QString *problem = nullptr,
                                    CipherKey key = CipherKey::Machine);
std::optional<QString> DecipherText(const QString &stored, QString *problem = nullptr);

// The key files. Machine: ORVANE_KEY_FILE, or "orvane.key" beside the shadow file, made
// 0640 with group "orvane" when that group exists and 0600 otherwise. User: "orvane-user.key"
// in the user's configuration folder (XDG), 0600. The machine key is made only by
// CreateCipherKey: enciphering without it fails. The user's key is made by the first
// EncipherText that finds it missing. A key file is never replaced.
QString CipherKeyFile(CipherKey key = CipherKey::Machine);

// Makes the key file (32 random bytes); false, saying why, when it exists already or
// cannot be made.
bool CreateCipherKey(CipherKey key = CipherKey::Machine, QString *problem = nullptr);
// Empty when the key file can be read and holds a key; else what is wrong with it.
QString CipherKeyProblem(CipherKey key = CipherKey::Machine);
// Whether stored is a text enciphered with that key (of any key file).
bool IsEnciphered(const QString &stored, CipherKey key = CipherKey::Machine);

// The group that may read the machine key ("orvane"); tests name another.
QString MachineKeyGroup();
void setMachineKeyGroup(const QString &group);

} // namespace orvane
