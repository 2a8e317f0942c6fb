#pragma once

#include "reporter/ReportRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The report file "ErrorReport.txt" in the folder "Deri07" below the common application
// data folder: records of eight lines, CR LF line ends, single-byte code page.
//
// Several reporter processes may change it at once (two desktop sessions, a batch sent from
// a shell while the bus's reporter saves new reports). Every change is made under an
// exclusive lock on "ErrorReport.lock" in the same folder, on a scratch file of the writer's
// own that is written, synced and renamed over the report file, so the file is always
// either the old one or the new one, whole.
class ReportFile {
public:
    explicit ReportFile(QString folder);
    // The machine's report file.
    static ReportFile standard();
    static QString standardFolder();

    QString folder() const { return m_folder; }
    QString path() const;
    QString lockPath() const;
    QString quarantinePath() const;

    enum class Outcome {
        Done,
        NoFolder,   // the folder is missing and cannot be made: the user is told
        NotWritten, // the file is as it was
    };
    struct Result {
        Outcome outcome = Outcome::Done;
        QString why;      // the system's reason, when not done
        int setAside = 0; // runs of lines that made no whole report, moved to the quarantine file
        bool ok() const { return outcome == Outcome::Done; }
    };

    // Makes the folder and its missing parents first.
    Result append(const ReportRecord &record) const;
    // Takes out these records, each once, found by their content; records saved since they
    // were read stay. Lines that make no whole record are moved, as they were, to the end of
    // the quarantine file beside it, where no batch offers them again. The file goes when no
    // record is left.
    Result removeRecords(const QList<ReportRecord> &sent) const;
    Result remove() const;

    // What a report file holds: its whole records and, apart, the runs of lines that make
    // none, exactly as found, each ended by a line end.
    //
    // A record is whole when its marker line is followed by six lines, the last of them a
    // time, and no whole record begins among them: a record cut short (a crash, a full disk,
    // a copy broken off) is followed by the next report, begun on a line of its own by its
    // empty first line and its marker, and reading goes on from there.
    struct Contents {
        QList<ReportRecord> records;
        QList<QByteArray> broken;
    };
    static Contents parse(const QByteArray &bytes);

    // nullopt when the file is missing or cannot be read.
    std::optional<QStringList> readLines() const;
    std::optional<Contents> read() const;
    // The whole records of these lines.
    static QList<ReportRecord> records(const QStringList &lines);

    // Lines as the file holds them: CR LF, LF or CR ends a line; the last end adds none.
    static QStringList splitLines(const QString &text);
    static QByteArray encodeLines(const QStringList &lines);

private:
    std::optional<QByteArray> readBytes() const;

    QString m_folder;
};

} // namespace orvane
