#pragma once

#include <QString>
#include <QVariant>
#include <exception>

namespace orvane {

// A failure with the number/description pair that handlers read. Database errors
// carry their ADO numbers (3709: connection closed or not valid).
class OrvaneError : public std::exception {
public:
    OrvaneError(int number, QString description);

    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

// A whole number read from a list's key column; anything else is the failure a typed
// assignment gives (13 "Type mismatch", 6 "Overflow").
int wholeNumber(const QVariant &value);

constexpr int kErrConnectionClosed = 3709;
constexpr int kErrOutOfMemory = 7;
constexpr int kErrInternal = 51;
constexpr int kErrObjectUnloaded = 364;

} // namespace orvane
