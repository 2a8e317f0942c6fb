#include "communications/StringRtf.h"

#include "foundation/platform/Cp1252.h"

namespace orvane {

QString StringRTF(const QString &text)
{
    QString rtf;
    rtf.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
        case u'{':
        case u'}':
            rtf.append(u'\\').append(c);
            continue;
        case u'\r':
            // CR LF is one break, as is a lone CR or LF.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            [[fallthrough]];
        case u'\n':
            rtf.append(QLatin1String("\\par "));
            continue;
        case u'\t':
            rtf.append(QLatin1String("\\tab "));
            continue;
        default:
            break;
        }
        if (u >= 0x20 && u < 0x80) {
            rtf.append(c);
        } else if (const auto byte = cp1252Byte(c)) {
            rtf.append(QStringLiteral("\\'%1").arg(*byte, 2, 16, QLatin1Char('0')));
        } else {
            // \u takes a signed 16-bit number; "?" is what readers without Unicode show.
            rtf.append(QStringLiteral("\\u%1?").arg(static_cast<qint16>(u)));
        }
    }
    return rtf;
}

} // namespace orvane
