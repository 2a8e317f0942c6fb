#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

class Connection;

// The exchange with the agent on each end user's workstation: one request per send,
// each arriving block of data taken whole as one reply. Text travels as Windows-1252.
namespace agent {

enum class RequestKind { RemoteAccess = 1, Information = 2 };
enum class ReplyTag { Unknown, Accepted, Refused, Read };

struct Reply {
    ReplyTag tag = ReplyTag::Unknown;
    QString text; // from the sixth character on; may be empty
};

QByteArray request(RequestKind kind, const QString &technician, const QString &observations);
// The tag is the first four characters, case-sensitive; the fifth is a separator that is
// not examined. Exactly four characters with a known tag count as that tag with no text.
Reply parseReply(const QByteArray &block);

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// The logged-in technician's full name, or "Tecnico de Assistência" (also with no
// connection: an editor opened without the main window).
QString technicianName(Connection *cnLic, const QString &userName);

} // namespace agent
} // namespace orvane
