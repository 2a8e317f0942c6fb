#pragma once

#include "reporter/ReportRecord.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The report file "ErrorReport.txt" in the folder "Deri07" below the common application
// data folder: records of eight lines, CR LF line ends, single-byte code page. It is
// rewritten whole through the scratch file "ErrorReport.tmp", which replaces it only
// once complete, so a failed write loses at most the new record.
class ReportFile {
public:
    explicit ReportFile(QString folder);
    // The machine's report file.
    static ReportFile standard();

    QString folder() const { return m_folder; }
    QString path() const;
    QString scratchPath() const;

    enum class AppendResult {
        Appended,
        NoFolder,   // the folder is missing and cannot be made: the user is told
        NotWritten, // the new record is lost, the saved ones are kept
    };
    AppendResult append(const ReportRecord &record) const;

    // nullopt when the file is missing or cannot be read.
    std::optional<QStringList> readLines() const;
    // Leaves exactly these lines in the file (the unsent rest of a cancelled batch).
    bool replaceWith(const QStringList &lines) const;
    bool remove() const;

    // Lines as the file holds them: CR LF, LF or CR ends a line; the last end adds none.
    static QStringList splitLines(const QString &text);
    static QByteArray encodeLines(const QStringList &lines);

private:
    bool writeScratchAndReplace(const QByteArray &content) const;

    QString m_folder;
};

} // namespace orvane
