#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

// Windows-1252, the code page of the letter templates, the agent protocol and the report
// file. Qt's own converter depends on ICU being present, and this one is small enough to
// carry. Every byte maps both ways: the five bytes the code page leaves undefined travel as
// the C1 control of the same value, as Windows does.
QString fromCp1252(const QByteArray &bytes);
// Each character outside the code page becomes one "?", a surrogate pair included.
QByteArray toCp1252(const QString &text);
// The byte of one UTF-16 unit; none when the code page has no such character.
std::optional<unsigned char> cp1252Byte(QChar c);

} // namespace orvane
