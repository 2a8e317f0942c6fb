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

void UploadStreamSplitter::feed(const QByteArray &bytes)
{
    m_buffer += bytes;
}

std::optional<QStringList> UploadStreamSplitter::next()
{
    QStringList fields;
    qsizetype start = 0;
    while (fields.size() < UploadMessage::kFieldCount) {
        const qsizetype end = m_buffer.indexOf('#', start);
        if (end < 0)
            return std::nullopt;
        fields << fromCp1252(m_buffer.mid(start, end - start));
        start = end + 1;
    }
    m_buffer.remove(0, start);
    return fields;
}

} // namespace orvane
