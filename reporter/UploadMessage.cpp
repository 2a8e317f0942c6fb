#include "reporter/UploadMessage.h"

#include "foundation/platform/Cp1252.h"

namespace orvane {

QString UploadMessage::build(const QString &time, const QString &userName, const ReportRecord &record)
{
    const QChar end = QLatin1Char('#');
    return time + end + userName + end + record.application + end + record.module + end + record.className +
           end + record.procedure + end + record.description + end;
}

QByteArray UploadMessage::encode(const QString &message)
{
    return toCp1252(message);
}

namespace {

constexpr char kTimeShape[] = "9999-99-99 99:99:99";
constexpr qsizetype kTimeShapeLength = sizeof kTimeShape - 1;

// `text` is the start of a time field, or all of one when `whole`.
bool fitsTimeShape(QByteArrayView text, bool whole)
{
    if (text.size() > kTimeShapeLength)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char shape = kTimeShape[i];
        const char c = text.at(i);
        if (shape == '9' ? (c < '0' || c > '9') : c != shape)
            return false;
    }
    return !whole || text.size() == 16 || text.size() == kTimeShapeLength;
}

} // namespace

bool UploadStreamSplitter::isTime(QByteArrayView field)
{
    return fitsTimeShape(field, true);
}

void UploadStreamSplitter::feed(const QByteArray &bytes)
{
    m_buffer += bytes;
}

std::optional<UploadStreamSplitter::Piece> UploadStreamSplitter::next(bool settled)
{
    QList<qsizetype> ends; // the "#" after each complete field
    for (qsizetype i = m_buffer.indexOf('#'); i >= 0; i = m_buffer.indexOf('#', i + 1))
        ends << i;
    if (ends.isEmpty())
        return std::nullopt;
    const auto field = [&](qsizetype k) {
        const qsizetype start = k == 0 ? 0 : ends.at(k - 1) + 1;
        return QByteArrayView(m_buffer).sliced(start, ends.at(k) - start);
    };
    const auto take = [&](qsizetype count, bool message) {
        Piece piece;
        piece.message = message;
        for (qsizetype k = 0; k < count; ++k)
            piece.fields << fromCp1252(field(k).toByteArray());
        m_buffer.remove(0, ends.at(count - 1) + 1);
        return piece;
    };
    // Fields that make no message run up to the next time, or to a pause.
    const auto skipFrom = [&](qsizetype from) -> std::optional<Piece> {
        for (qsizetype k = from; k < ends.size(); ++k)
            if (isTime(field(k)))
                return take(k, false);
        if (settled)
            return take(ends.size(), false);
        return std::nullopt;
    };

    constexpr qsizetype kFields = UploadMessage::kFieldCount;
    if (!isTime(field(0)))
        return skipFrom(1);
    if (ends.size() > kFields)
        return isTime(field(kFields)) ? std::optional(take(kFields, true)) : skipFrom(1);
    if (ends.size() < kFields)
        return std::nullopt;
    // Seven fields: whole once nothing else follows, or what follows is a time.
    const QByteArrayView after = QByteArrayView(m_buffer).sliced(ends.last() + 1);
    if (!settled)
        return std::nullopt;
    return take(kFields, after.isEmpty() || fitsTimeShape(after, false));
}

} // namespace orvane
