#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

// Windows-1252, the code page the letter templates and documents are written in.
// Qt has no built-in converter for it, and it is small enough to carry here.
QString fromCp1252(const QByteArray &bytes);
// Characters outside the code page become "?".
QByteArray toCp1252(const QString &text);
// The byte of one character; none when the code page has no such character.
std::optional<unsigned char> cp1252Byte(QChar c);

} // namespace orvane
