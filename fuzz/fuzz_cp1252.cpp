// Windows-1252: every byte maps both ways, and text comes back as it was wherever the code
// page has the character.
#include "foundation/platform/Cp1252.h"
#include "fuzz/FuzzSupport.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString decoded = fromCp1252(input);
    // Every byte, defined in the code page or not, must decode to exactly one character.
    fuzz::require(decoded.size() == input.size(), "one character per byte");
    fuzz::require(toCp1252(decoded) == input, "bytes survive a round trip",
                  QString::fromLatin1(input.toHex()));

    const QString text = fuzz::text(data, size);
    const QByteArray encoded = toCp1252(text);
    QString expected;
    // Builds what a round trip should give. A surrogate pair becomes a single '?', and a character
    // with no code-page byte also becomes '?', so "é😀" expects "é?".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone surrogate falls to the else branch and is judged by cp1252Byte alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            expected += QLatin1Char('?');
            ++i;
        } else {
            expected += cp1252Byte(c) ? c : QChar(u'?');
        }
    }
    fuzz::require(fromCp1252(encoded) == expected, "text survives where the code page has it", text);
    return 0;
}
