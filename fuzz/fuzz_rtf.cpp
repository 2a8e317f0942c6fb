// The RTF body encoder: whatever the text, the RTF reads back as that text (line breaks as
// one \par each), and nothing in it can open or close a group.
#include "communications/StringRtf.h"
#include "foundation/platform/Cp1252.h"
#include "fuzz/FuzzSupport.h"

using namespace orvane;

namespace {

// A reader for the body subset the encoder writes.
std::optional<QString> readRtf(const QString &rtf)
{
    QString out;
    qsizetype i = 0;
    const auto word = [&](QLatin1String w) {
        if (rtf.mid(i, w.size()) != w)
            return false;
        i += w.size();
        return true;
    };
    while (i < rtf.size()) {
        const QChar c = rtf.at(i);
        if (c == u'{' || c == u'}')
            return std::nullopt; // a group boundary the text did not escape
        if (c != u'\\') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= rtf.size())
            return std::nullopt;
        const QChar n = rtf.at(i);
        if (n == u'\\' || n == u'{' || n == u'}') {
            out += n;
            ++i;
        } else if (n == u'\'') {
            bool ok = false;
            const int byte = rtf.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || rtf.mid(i + 1, 2).size() != 2)
                return std::nullopt;
            out += fromCp1252(QByteArray(1, char(byte)));
            i += 3;
        } else if (word(QLatin1String("par "))) {
            out += u'\n';
        } else if (word(QLatin1String("tab "))) {
            out += u'\t';
        } else if (n == u'u') {
            const qsizetype end = rtf.indexOf(u'?', i);
            bool ok = false;
            const int value = end < 0 ? 0 : rtf.mid(i + 1, end - i - 1).toInt(&ok);
            if (!ok || value < -32768 || value > 32767)
                return std::nullopt;
            out += QChar(char16_t(quint16(qint16(value))));
            i = end + 1;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    QString expected = text;
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    expected.replace(u'\r', u'\n');
    const QString rtf = StringRTF(text);
    const std::optional<QString> back = readRtf(rtf);
    fuzz::require(back.has_value(), "the RTF is well formed", rtf);
    fuzz::require(*back == expected, "the RTF reads back as the text", text + QStringLiteral("\n-> ") + rtf);
    return 0;
}
