#pragma once

#include "reporter/ReportRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The upload protocol: seven fields, each followed by "#", nothing escaped.
class UploadMessage {
public:
    static constexpr int kFieldCount = 7;
    static constexpr quint16 kDefaultPort = 2003;

    // time, user name, then the record's five texts; record.time is not used.
    static QString build(const QString &time, const QString &userName, const ReportRecord &record);
    static QByteArray encode(const QString &message);
};

// The collector's side: cuts a byte stream into messages of seven fields. A message may
// arrive in pieces, several may arrive in one piece.
//
// Nothing is escaped, so a "#" inside a field cannot be told from a field's end. A message
// is taken only when it begins with a time and its seventh field is followed by the next
// message's time, or by a pause or the end of the stream. Fields that make no such message
// are handed out as one skipped piece, up to the next time, so the messages after them
// keep their own fields.
class UploadStreamSplitter {
public:
    struct Piece {
        QStringList fields;   // decoded
        bool message = false; // false: fields that make no message
    };

    void feed(const QByteArray &bytes);
    // The next piece known to be complete. `settled`: the sender paused or closed, so what
    // has arrived is all there is for now.
    std::optional<Piece> next(bool settled = false);
    // Bytes received that are not yet handed out.
    QByteArray pending() const { return m_start == 0 ? m_buffer : m_buffer.mid(m_start); }

    // "yyyy-mm-dd hh:mm" or "yyyy-mm-dd hh:mm:ss", as both senders write the first field.
    static bool isTime(QByteArrayView field);

private:
    void compact();

    // A peer may send a long run in tiny pieces: each byte is searched for "#", and each field
    // checked for a time, once, not again at every call.
    QByteArray m_buffer;
    qsizetype m_start = 0;   // bytes before it are handed out
    QList<qsizetype> m_ends; // the "#" after each complete field, from m_firstEnd on
    qsizetype m_firstEnd = 0;
    qsizetype m_scanned = 0; // searched for "#" up to here
    qsizetype m_notTime = 1; // fields 1 up to this one are known not to be a time
};

} // namespace orvane
