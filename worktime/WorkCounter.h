#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace orvane {

class Connection;

// Milliseconds between two workstation times, counted on the instants they stand for, so
// that a change of the clock (daylight saving) neither adds nor loses an hour. A time with
// the UTC label is a stored wall-clock time (how dates are read back) and is taken in the
// workstation's zone; a local time is already an instant.
qint64 wallClockMsecsBetween(const QDateTime &from, const QDateTime &to);

// The work counter of a request: its state lives in tbAssist (activo,
// activo_data_inicio, activo_user, duracao) and every booking adds a journal row to
// tbAssist_Details. The editor and the work-in-progress list both act through this.
//
// Each action reads the counter, then changes it in one transaction whose first statement
// holds only while the counter is still as it was read; when another workstation changed
// it meanwhile, nothing is written and the action is worked out again from the new state
// (pause and resume, whose meaning depends on the state the user saw, report the change
// instead). So a stretch is booked once, and every journal row is what the total gained.
class WorkCounter {
public:
    struct Row {
        bool found = false;
        QVariant activo;      // null, 0 or 1
        QVariant inicio;      // activo_data_inicio
        QVariant user;        // activo_user
        qint64 duracao = 0;   // T
        bool running() const; // activo non-zero and a start time
        bool paused() const;  // activo non-zero, no start time
    };

    // What the work list's "Pausa"/"Retomar" did. Changed: another workstation changed the
    // counter after the list showed it; nothing was done.
    enum class PauseResult { NotFound, Paused, Resumed, Stopped, Changed };

    // userName: the logged-in technician (the main window's FXUtilizador).
    WorkCounter(Connection &cn, QString userName);

    // Whole minutes between start and now, halves to the even neighbour.
    static qint64 elapsedMinutes(const QDateTime &start, const QDateTime &now);

    Row read(int assistId);

    // The editor's "Contador Activado" toggle after the box changed to `ticked`.
    // Returns the new total to show when minutes were booked.
    std::optional<qint64> editorToggle(int assistId, bool ticked);

    // Work-list actions, following the stored state. pauseOrResume returns true when it paused.
    bool pauseOrResume(int assistId);
    // As pauseOrResume, telling also a request that is gone or whose counter was stopped
    // meanwhile (neither is touched).
    PauseResult pauseOrResumeState(int assistId);
    // Stops the counter for "Terminar" (booking a running stretch, resetting a paused one).
    // False when the request is gone.
    bool terminate(int assistId);

    // One journal row: "INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) ..."
    void writeJournal(int assistId, const QString &tecnico, qint64 minutes);

    // The statements, as they are sent.
    static QString readSql(int assistId);
    static QString resetSql(int assistId);
    static QString startSql(int assistId, const QString &userName,
                            const std::optional<QDateTime> &workstationStart);
    static QString totalSql(int assistId, qint64 total);
    static QString pauseSql(int assistId);
    static QString resumeSql(int assistId, const QDateTime &now);
    static QString journalSql(int assistId, const QString &tecnico, qint64 minutes);
    // The conditions that the counter is still as `row` says: running from its start (and,
    // with `total`, still holding its total), paused, or stopped.
    static QString stillSql(const Row &row, bool total);

private:
    struct Booking {
        bool applied = false;        // false: the counter changed meanwhile, nothing written
        std::optional<qint64> total; // the new total, when minutes were booked
    };
    Booking stopBooking(int assistId, const Row &row);
    // Runs `change` in one transaction; false, with nothing written, when it returns false.
    bool inTransaction(const std::function<bool()> &change);
    // Runs a conditional statement; true when it changed the row.
    bool claim(const QString &sql);

    Connection &m_cn;
    QString m_user;
};

} // namespace orvane
