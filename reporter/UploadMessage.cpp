/*
 * Builds and encodes upload messages, and splits a received byte stream back into them. The
 * splitter keeps every byte it is fed and records each '#' position once. At each call of next it
 * decides, from the complete fields past its start, whether a whole message, a run of fields that
 * make none, or nothing yet can be handed out. When nothing can, it drops the bytes already handed
 * out.
 */
#include "reporter/UploadMessage.h"

#include "foundation/platform/Cp1252.h"

namespace orvane {

QString UploadMessage::build(const QString &time, const QString &userName, const ReportRecord &record)
{
    // Every field, the last included, gets a trailing '#', so a message holds exactly seven of
    // them.
    const QChar end = QLatin1Char('#');
    return time + end + userName + end + record.application + end + record.module + end + record.className +
           end + record.procedure + end + record.description + end;
}

QByteArray UploadMessage::encode(const QString &message)
{
    return toCp1252(message);
}

namespace {

// In the shape, '9' stands for any digit; every other character must match exactly.
constexpr char kTimeShape[] = "9999-99-99 99:99:99";
constexpr qsizetype kTimeShapeLength = sizeof kTimeShape - 1;

// `text` is the start of a time field, or all of one when `whole`.
bool fitsTimeShape(QByteArrayView text, bool whole)
{
    // A start is checked position by position, so "1234-5" fits when not whole.
    if (text.size() > kTimeShapeLength)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char shape = kTimeShape[i];
        const char c = text.at(i);
        if (shape == '9' ? (c < '0' || c > '9') : c != shape)
            return false;
    }
    // A whole field is a time only at 16 characters (to the minute) or 19 (to the second).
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

// Drops the handed-out bytes and their '#' positions and shifts what is left back to offset zero.
// It does nothing if nothing has been handed out since the last call.
void UploadStreamSplitter::compact()
{
    if (m_start == 0)
        return;
    m_buffer.remove(0, m_start);
    m_ends.remove(0, m_firstEnd);
    for (qsizetype &end : m_ends)
        end -= m_start;
    m_scanned -= m_start;
    m_firstEnd = 0;
    m_start = 0;
}

std::optional<UploadStreamSplitter::Piece> UploadStreamSplitter::next(bool settled)
{
    // Only bytes not yet searched are scanned, so each '#' is found once across calls.
    for (qsizetype i = m_buffer.indexOf('#', m_scanned); i >= 0; i = m_buffer.indexOf('#', i + 1))
        m_ends << i;
    m_scanned = m_buffer.size();

    // count is the number of complete fields not yet handed out. Field k runs from the byte after
    // the previous '#' (or from m_start) up to its own '#'.
    const qsizetype count = m_ends.size() - m_firstEnd;
    const auto end = [&](qsizetype k) { return m_ends.at(m_firstEnd + k); };
    const auto field = [&](qsizetype k) {
        const qsizetype start = k == 0 ? m_start : end(k - 1) + 1;
        return QByteArrayView(m_buffer).sliced(start, end(k) - start);
    };
    // Moves the start past the last taken field's '#'. m_notTime goes back to 1 because the fields
    // after the new first one have not been checked.
    const auto take = [&](qsizetype fields, bool message) {
        Piece piece;
        piece.message = message;
        for (qsizetype k = 0; k < fields; ++k)
            piece.fields << fromCp1252(field(k).toByteArray());
        m_start = end(fields - 1) + 1;
        m_firstEnd += fields;
        m_notTime = 1;
        return piece;
    };
    // Fields that make no message run up to the next time, or to a pause.
    const auto skip = [&]() -> std::optional<Piece> {
        // The scan resumes where the last call stopped, and field 0 is never the stop, so a
        // skipped piece holds at least one field. For example, a first field that is not a time
        // followed by a time at field 3 gives a skipped piece of three fields.
        for (; m_notTime < count; ++m_notTime)
            if (isTime(field(m_notTime)))
                return take(m_notTime, false);
        // When settled, all complete fields left go out as one skipped piece; bytes after the last
        // '#' stay pending.
        if (settled)
            return take(count, false);
        return std::nullopt;
    };
    const auto decide = [&]() -> std::optional<Piece> {
        constexpr qsizetype kFields = UploadMessage::kFieldCount;
        if (count == 0)
            return std::nullopt;
        if (!isTime(field(0)))
            return skip();
        // With more than seven fields the eighth decides. If it is a time, the first seven are a
        // message. If not, the first seven fields make no message and are skipped up to the next
        // time.
        if (count > kFields)
            return isTime(field(kFields)) ? std::optional(take(kFields, true)) : skip();
        if (count < kFields)
            return std::nullopt;
        // Seven fields: whole once nothing else follows, or what follows is a time.
        const QByteArrayView after = QByteArrayView(m_buffer).sliced(end(count - 1) + 1);
        // Exactly seven fields: the bytes after the seventh '#' may still grow into more fields,
        // so nothing is decided until the sender settles.
        if (!settled)
            return std::nullopt;
        // It is a message if nothing follows the seventh '#' or what follows starts like a time.
        // Otherwise the seven fields go out as a skipped piece.
        return take(kFields, after.isEmpty() || fitsTimeShape(after, false));
    };

    std::optional<Piece> piece = decide();
    // Callers drain until nothing is left to hand out; only then is the front given back.
    if (!piece)
        compact();
    return piece;
}

} // namespace orvane
