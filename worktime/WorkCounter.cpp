#include "worktime/WorkCounter.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"

#include <utility>

namespace orvane {

namespace {

// The first real stretch of a request books at least this much.
constexpr qint64 kMinimumBooking = 15;
constexpr int kErrTypeMismatch = 13;

bool nonZero(const QVariant &flag)
{
    if (isNullValue(flag))
        return false;
    const std::optional<double> n = numberValue(flag);
    return n && *n != 0;
}

// Stored dates and the workstation clock are both plain wall-clock times; comparing them
// as such keeps a daylight-saving change from adding or losing an hour.
QDateTime wallClock(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

QString id(int assistId)
{
    return QString::number(assistId);
}

qint64 runningMinutes(const WorkCounter::Row &row)
{
    const std::optional<QDateTime> start = dateValue(row.inicio);
    if (!start)
        throw OrvaneError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
    return WorkCounter::elapsedMinutes(*start, clock().now());
}

} // namespace

bool WorkCounter::Row::running() const
{
    return nonZero(activo) && !isNullValue(inicio);
}

bool WorkCounter::Row::paused() const
{
    return nonZero(activo) && isNullValue(inicio);
}

WorkCounter::WorkCounter(Connection &cn, QString userName) : m_cn(cn), m_user(std::move(userName)) {}

qint64 WorkCounter::elapsedMinutes(const QDateTime &start, const QDateTime &now)
{
    constexpr qint64 kMinute = 60000;
    const qint64 ms = wallClock(start).msecsTo(wallClock(now));
    qint64 q = ms / kMinute;
    qint64 r = ms % kMinute;
    if (r < 0) { // floor division
        --q;
        r += kMinute;
    }
    if (2 * r > kMinute || (2 * r == kMinute && (q % 2 != 0)))
        ++q;
    return q;
}

QString WorkCounter::readSql(int assistId)
{
    return QStringLiteral("SELECT *, GETDATE() as CDATA FROM tbAssist WHERE assist_id = ") + id(assistId);
}

QString WorkCounter::resetSql(int assistId)
{
    return QStringLiteral(
               "UPDATE tbAssist SET activo = 0, activo_data_inicio = null, activo_user = null WHERE "
               "assist_id = ") +
           id(assistId);
}

QString WorkCounter::startSql(int assistId, const QString &userName,
                              const std::optional<QDateTime> &workstationStart)
{
    const QString start =
        workstationStart ? SqlValue(*workstationStart, SqlDate) : QStringLiteral("GETDATE()");
    return QStringLiteral("UPDATE tbAssist SET activo = 1, activo_data_inicio = ") + start +
           QStringLiteral(", activo_user = ") + SqlValue(userName, SqlText) +
           QStringLiteral(" WHERE assist_id = ") + id(assistId);
}

QString WorkCounter::totalSql(int assistId, qint64 total)
{
    return QStringLiteral("UPDATE tbAssist SET duracao = ") + QString::number(total) +
           QStringLiteral(" WHERE assist_id = ") + id(assistId);
}

QString WorkCounter::pauseSql(int assistId)
{
    return QStringLiteral("UPDATE tbAssist SET activo = 1, activo_data_inicio = null WHERE assist_id = ") +
           id(assistId);
}

QString WorkCounter::resumeSql(int assistId, const QDateTime &now)
{
    return QStringLiteral("UPDATE tbAssist SET activo = 1, activo_data_inicio = ") + SqlValue(now, SqlDate) +
           QStringLiteral(" WHERE assist_id = ") + id(assistId);
}

QString WorkCounter::journalSql(int assistId, const QString &tecnico, qint64 minutes)
{
    return QStringLiteral("INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (") +
           SqlValue(assistId, SqlNumber) + QStringLiteral(", ") + QStringLiteral(" GETDATE(), ") +
           SqlValue(tecnico, SqlText) + QStringLiteral(", ") + SqlValue(minutes, SqlNumber) +
           QStringLiteral(") ");
}

WorkCounter::Row WorkCounter::read(int assistId)
{
    Recordset rs = m_cn.execute(readSql(assistId));
    Row row;
    if (!rs.eof()) {
        row.found = true;
        row.activo = rs.field(QStringLiteral("activo"));
        row.inicio = rs.field(QStringLiteral("activo_data_inicio"));
        row.user = rs.field(QStringLiteral("activo_user"));
        // A request never timed may hold no total; it counts as none.
        const std::optional<double> t = numberValue(rs.field(QStringLiteral("duracao")));
        row.duracao = t ? qRound64(*t) : 0;
    }
    rs.close();
    return row;
}

void WorkCounter::writeJournal(int assistId, const QString &tecnico, qint64 minutes)
{
    m_cn.execute(journalSql(assistId, tecnico, minutes));
}

void WorkCounter::reset(int assistId)
{
    m_cn.execute(resetSql(assistId));
}

std::optional<qint64> WorkCounter::stopBooking(int assistId, const Row &row)
{
    const qint64 e = runningMinutes(row);
    std::optional<qint64> total;
    if (e >= 1) {
        if (row.duracao + e < kMinimumBooking) {
            m_cn.execute(totalSql(assistId, kMinimumBooking));
            writeJournal(assistId, m_user, kMinimumBooking);
            total = kMinimumBooking;
        } else {
            m_cn.execute(totalSql(assistId, row.duracao + e));
            writeJournal(assistId, m_user, e);
            total = row.duracao + e;
        }
    }
    reset(assistId);
    return total;
}

std::optional<qint64> WorkCounter::editorToggle(int assistId, bool ticked)
{
    const Row row = read(assistId);
    if (!row.found)
        return std::nullopt;
    if (ticked && isNullValue(row.activo)) {
        m_cn.execute(startSql(assistId, m_user, std::nullopt));
    } else if (ticked && !nonZero(row.activo)) {
        m_cn.execute(startSql(assistId, m_user, clock().now()));
    } else if (!ticked && nonZero(row.activo)) {
        if (row.running())
            return stopBooking(assistId, row);
        reset(assistId);
    }
    return std::nullopt;
}

WorkCounter::PauseResult WorkCounter::pauseOrResumeState(int assistId)
{
    const Row row = read(assistId);
    if (!row.found)
        return PauseResult::NotFound;
    if (row.running()) {
        const qint64 e = runningMinutes(row);
        if (e >= 1) {
            m_cn.execute(totalSql(assistId, row.duracao + e));
            writeJournal(assistId, m_user, e);
        }
        m_cn.execute(pauseSql(assistId));
        return PauseResult::Paused;
    }
    // A counter stopped elsewhere since the list was filled is not started again: it would
    // run without an opener and book for nobody's list.
    if (!row.paused())
        return PauseResult::Stopped;
    m_cn.execute(resumeSql(assistId, clock().now()));
    return PauseResult::Resumed;
}

bool WorkCounter::pauseOrResume(int assistId)
{
    return pauseOrResumeState(assistId) == PauseResult::Paused;
}

bool WorkCounter::terminate(int assistId)
{
    const Row row = read(assistId);
    if (!row.found)
        return false;
    if (row.running())
        stopBooking(assistId, row);
    else if (row.paused())
        reset(assistId);
    return true;
}

} // namespace orvane
