/*
 * Turns a report into the lines the report file stores, with times to the minute or second and
 * every field flattened to one line so the eight-line layout holds.
 */
#include "reporter/ReportRecord.h"

#include <QRegularExpression>

namespace orvane {

QString ReportRecord::fileTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString ReportRecord::messageTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ReportRecord::oneLine(const QString &text)
{
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
    QString out = text;
    return out.replace(kBreak, QStringLiteral(" "));
}

QStringList ReportRecord::fileLines() const
{
    // The leading empty string is the blank first line, so each record's marker starts on a line
    // of its own.
    return {QString(),
            kMarker,
            oneLine(application),
            oneLine(module),
            oneLine(className),
            oneLine(procedure),
            oneLine(description),
            oneLine(time)};
}

} // namespace orvane
