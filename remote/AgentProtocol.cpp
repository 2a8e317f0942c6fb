/*
 * Builds the byte strings sent to the workstation agent and classifies its replies, with text
 * converted to and from Windows-1252 by encode and decode. A request joins a kind marker, the
 * technician and the observations with '#'. A reply is judged by its first four characters.
 * technicianName reads the user's name from tbUsers over the licence connection.
 */
#include "remote/AgentProtocol.h"

#include "foundation/db/Connection.h"
#include "foundation/platform/Cp1252.h"
#include "foundation/sqltext/SqlText.h"

namespace orvane::agent {

QByteArray encode(const QString &text)
{
    return toCp1252(text);
}

QString decode(const QByteArray &bytes)
{
    return fromCp1252(bytes);
}

QByteArray request(RequestKind kind, const QString &technician, const QString &observations)
{
    // For example, RemoteAccess with technician T and observations x gives #1#T#x.
    const QString prefix = kind == RequestKind::RemoteAccess ? QStringLiteral("#1#") : QStringLiteral("#2#");
    return encode(prefix + technician + QLatin1Char('#') + observations);
}

Reply parseReply(const QByteArray &block)
{
    const QString text = decode(block);
    Reply reply;
    const QString tag = text.left(4);
    // Text shorter than four characters leaves the tag Unknown and the text empty.
    if (text.size() < 4)
        return reply;
    if (tag == QLatin1String("#SIM"))
        reply.tag = ReplyTag::Accepted;
    else if (tag == QLatin1String("#NAO"))
        reply.tag = ReplyTag::Refused;
    else if (tag == QLatin1String("#INF"))
        reply.tag = ReplyTag::Read;
    else
        return reply;
    // mid(5) skips the tag and the separator; for a reply that is exactly "#SIM", it gives an
    // empty string.
    reply.text = text.mid(5);
    return reply;
}

QString technicianName(Connection *cnLic, const QString &userName)
{
    QString name;
    if (cnLic) {
        Recordset rs = cnLic->execute(QStringLiteral("SELECT * FROM tbUsers WHERE [username] = '") +
                                      Trtf(userName) + QLatin1Char('\''));
        if (!rs.eof())
            name = rs.field(QStringLiteral("nome")).toString();
        rs.close();
    }
    // An empty name, whether from no connection, no matching row or an empty column, falls back to
    // the generic title.
    return name.isEmpty() ? QStringLiteral("Tecnico de Assistência") : name;
}

} // namespace orvane::agent
