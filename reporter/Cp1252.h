#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// The single-byte code page of the report file and of the upload protocol. Characters
// outside it become "?", as the Windows conversion does with its default character.
class Cp1252 {
public:
    static QByteArray encode(const QString &text);
    static QString decode(const QByteArray &bytes);
};

} // namespace orvane
