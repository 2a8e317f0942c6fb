#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// Every value the settings hold, read as they stand in the registry file and the shadow
// file, for checks that look at all of them (which secrets can still be read).
class StoredSettings {
public:
    struct Value {
        QString where; // "<key path>:<value name>"
        QString data;
    };

    // Reads both files; problems names each file that exists but cannot be read.
    static StoredSettings read();

    const QList<Value> &values() const { return m_values; }
    const QStringList &problems() const { return m_problems; }
    // The values enciphered with the machine key that it cannot decipher (or all of them
    // when the key itself is unusable), each named by where.
    QStringList unreadableSecrets() const;

private:
    QList<Value> m_values;
    QStringList m_problems;
};

} // namespace orvane
