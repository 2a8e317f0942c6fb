#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvane {

class Connection;

// The work counter of a request: its state lives in tbAssist (activo,
// activo_data_inicio, activo_user, duracao) and every booking adds a journal row to
// tbAssist_Details. The editor and the work-in-progress list both act through this.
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

    // What the work list's "Pausa"/"Retomar" did.
    enum class PauseResult { NotFound, Paused, Resumed, Stopped };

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

private:
    std::optional<qint64> stopBooking(int assistId, const Row &row);
    void reset(int assistId);

    Connection &m_cn;
    QString m_user;
};

} // namespace orvane
