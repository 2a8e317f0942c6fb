// FormatValue with any picture and any value: no crash, and a result of bounded length.
#include "foundation/sqltext/SqlText.h"
#include "fuzz/FuzzSupport.h"

#include <QDateTime>

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: which kind of value; then the picture, a NUL, and the value's text.
    const auto [picture, valueText] = fuzz::cut(fuzz::bytes(data + 1, size - 1));
    const QString pictureText = QString::fromUtf8(picture);
    const QString text = QString::fromUtf8(valueText);
    QVariant value;
    switch (data[0] % 6) {
    case 0:
        value = text;
        break;
    case 1:
        value = text.toDouble();
        break;
    case 2:
        value = text.toLongLong();
        break;
    case 3:
        value = QDateTime::fromString(text, Qt::ISODate);
        break;
    case 4:
        value = QVariant();
        break;
    default:
        value = QDate::fromString(text, Qt::ISODate);
        break;
    }
    const QString out = FormatValue(value, pictureText);
    fuzz::require(out.size() <= 64 * (pictureText.size() + text.size() + 64),
                  "the result stays in proportion", pictureText + QStringLiteral(" | ") + text);
    return 0;
}
