#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace orvane {

// One error report: the five texts of the call and the time it was made.
struct ReportRecord {
    QString application;
    QString module;
    QString className;
    QString procedure;
    QString description;
    QString time; // as stored or sent: "yyyy-MM-dd HH:mm" in the file

    static inline const QString kMarker = QStringLiteral("--- Error Report ---");
    static constexpr int kLineCount = 8;

    // The time of a saved record (minutes) and of a message sent from the dialog (seconds).
    static QString fileTime(const QDateTime &t);
    static QString messageTime(const QDateTime &t);

    // A field is read back by position, so a line break inside one would shift every
    // later line: each break (CR LF, CR or LF) is kept as a single blank.
    static QString oneLine(const QString &text);

    // The eight lines of the record in the report file.
    QStringList fileLines() const;

    bool operator==(const ReportRecord &) const = default;
};

} // namespace orvane
