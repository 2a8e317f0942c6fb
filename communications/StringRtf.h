#pragma once

#include <QString>

namespace orvane {

// Plain text as RTF body text, ready to go inside another RTF document: "\", "{" and "}"
// escaped, Windows-1252 letters as \'xx, anything beyond as \uN?, line breaks as \par and
// tabs as \tab, so that the finished document reads as the text did.
QString StringRTF(const QString &text);

} // namespace orvane
