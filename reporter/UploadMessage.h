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
class UploadStreamSplitter {
public:
    void feed(const QByteArray &bytes);
    // The next complete message's fields, decoded; nullopt until seven fields are in.
    std::optional<QStringList> next();
    // Bytes received that do not yet make a whole message.
    QByteArray pending() const { return m_buffer; }

private:
    QByteArray m_buffer;
};

} // namespace orvane
