/*
 * Runs the per-request work counter held in tbAssist, made of the activo flag, the start time, the
 * user and the total minutes, and books worked minutes into the tbAssist_Details journal. Each
 * action reads the row and builds an UPDATE whose extra WHERE terms from stillSql require the
 * counter to still be as it was read. The UPDATE runs in a transaction, and no affected row means
 * another workstation changed the counter first. The action is then read and worked out again, up
 * to kAttempts times, before throwing. activo null means never started, 0 means stopped, nonzero
 * with a start means running, and nonzero without a start means paused.
 */
#include "worktime/WorkCounter.h"

#include "foundation/db/Connection.h"
#include "foundation/db/Transaction.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"

#include <utility>

namespace orvane {

namespace {

// The first real stretch of a request books at least this much.
constexpr qint64 kMinimumBooking = 15;
// Code of the error runningMinutes throws when a running counter's start is not a date.
constexpr int kErrTypeMismatch = 13;
// How often an action is worked out again when other workstations keep changing the
// counter under it before it gives up with the error below.
constexpr int kAttempts = 5;
constexpr int kErrRowChanged = -2147217864;

// Null and non-numeric values give false, and any nonzero number, such as -1, gives true.
bool nonZero(const QVariant &flag)
{
    if (isNullValue(flag))
        return false;
    const std::optional<double> n = numberValue(flag);
    return n && *n != 0;
}

// A UTC stamp is re-read as the same wall-clock date and time in local time. So 09:00 UTC and
// 09:00 local are 0 ms apart, and local stamps pass unchanged.
QDateTime instant(const QDateTime &t)
{
    if (t.timeSpec() == Qt::UTC)
        return QDateTime(t.date(), t.time(), Qt::LocalTime);
    return t;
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

// The counter itself (not its total) is as it was.
bool sameCounter(const WorkCounter::Row &a, const WorkCounter::Row &b)
{
    // The total is not compared, so a total changed elsewhere alone does not count as a different
    // counter.
    return a.found == b.found && isNullValue(a.activo) == isNullValue(b.activo) &&
           nonZero(a.activo) == nonZero(b.activo) && dateValue(a.inicio) == dateValue(b.inicio);
}

OrvaneError changedTooOften()
{
    return OrvaneError(kErrRowChanged, QStringLiteral("Row cannot be located for updating. Some values may "
                                                      "have been changed since it was last read."));
}

} // namespace

qint64 wallClockMsecsBetween(const QDateTime &from, const QDateTime &to)
{
    return instant(from).msecsTo(instant(to));
}

// running and paused both need a nonzero activo, so a null or 0 flag is neither.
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
    const qint64 ms = wallClockMsecsBetween(start, now);
    // Floor division followed by rounding halves to even. 90000 ms gives q=1, r=30000, and since q
    // is odd it becomes 2. 150000 ms gives q=2 and stays 2. -30000 ms floors to q=-1, r=30000 and
    // rounds to 0.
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

// With no workstation time, the start is the server's clock. editorToggle uses this only for a
// counter whose activo is null.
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
    // The booking's date is the server's time. The INSERT is not guarded by stillSql; it runs only
    // after a guarded UPDATE has matched.
    return QStringLiteral("INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (") +
           SqlValue(assistId, SqlNumber) + QStringLiteral(", ") + QStringLiteral(" GETDATE(), ") +
           SqlValue(tecnico, SqlText) + QStringLiteral(", ") + SqlValue(minutes, SqlNumber) +
           QStringLiteral(") ");
}

QString WorkCounter::stillSql(const Row &row, bool total)
{
    QString sql;
    if (row.running()) {
        // A server keeps milliseconds that a date literal cannot carry: the start is
        // matched to its second.
        const QDateTime start = *dateValue(row.inicio);
        const QDateTime second(start.date(),
                               QTime(start.time().hour(), start.time().minute(), start.time().second()),
                               start.timeSpec());
        sql = QStringLiteral(" AND activo <> 0 AND activo_data_inicio >= ") + SqlValue(second, SqlDate) +
              QStringLiteral(" AND activo_data_inicio < ") + SqlValue(second.addSecs(1), SqlDate);
    } else if (row.paused()) {
        sql = QStringLiteral(" AND activo <> 0 AND activo_data_inicio IS NULL");
    } else if (isNullValue(row.activo)) {
        sql = QStringLiteral(" AND activo IS NULL");
    } else {
        sql = QStringLiteral(" AND activo = 0");
    }
    if (total)
        sql += QStringLiteral(" AND ISNULL(duracao, 0) = ") + QString::number(row.duracao);
    return sql;
}

WorkCounter::Row WorkCounter::read(int assistId)
{
    Recordset rs = m_cn.execute(readSql(assistId));
    Row row;
    // When no row is found, the Row keeps its defaults with found false, and callers return
    // without writing.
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

bool WorkCounter::inTransaction(const std::function<bool()> &change)
{
    // Commit happens only when change returns true. A false return or an exception leaves the
    // scope without commit.
    DbTransaction tx(m_cn);
    if (!change())
        return false;
    tx.commit();
    return true;
}

bool WorkCounter::claim(const QString &sql)
{
    qint64 affected = 0;
    m_cn.execute(sql, &affected);
    // A conditional UPDATE that matched nothing means the counter is no longer as it was read.
    return affected > 0;
}

WorkCounter::Booking WorkCounter::stopBooking(int assistId, const Row &row)
{
    // The clock is read before the transaction: the write lock is held only for the writes.
    const qint64 e = runningMinutes(row);
    Booking booking;
    std::optional<qint64> total;
    // Under one minute, the counter is reset and nothing is booked. Otherwise: a total of 0 with 5
    // minutes becomes 15 and books 15; a total of 10 with 3 minutes becomes 15 and books 5; a
    // total of 20 with 3 minutes becomes 23 and books 3. The journal row and the reset run
    // unguarded once the total UPDATE matched.
    booking.applied = inTransaction([&] {
        if (e < 1)
            return claim(resetSql(assistId) + stillSql(row, false));
        // The minimum raises the total to 15; the journal books what it gained.
        const qint64 t = row.duracao + e < kMinimumBooking ? kMinimumBooking : row.duracao + e;
        if (!claim(totalSql(assistId, t) + stillSql(row, true)))
            return false;
        writeJournal(assistId, m_user, t - row.duracao);
        m_cn.execute(resetSql(assistId));
        total = t;
        return true;
    });
    if (booking.applied)
        booking.total = total;
    return booking;
}

std::optional<qint64> WorkCounter::editorToggle(int assistId, bool ticked)
{
    // Ticked with activo null starts on server time, and ticked with 0 starts on workstation time.
    // Unticked while running stops and books, and unticked while paused resets without booking.
    // Any other case writes nothing and returns no total.
    for (int attempt = 1;; ++attempt) {
        const Row row = read(assistId);
        if (!row.found)
            return std::nullopt;
        bool applied = true;
        std::optional<qint64> total;
        if (ticked && isNullValue(row.activo)) {
            applied = inTransaction(
                [&] { return claim(startSql(assistId, m_user, std::nullopt) + stillSql(row, false)); });
        } else if (ticked && !nonZero(row.activo)) {
            const QDateTime now = clock().now();
            applied =
                inTransaction([&] { return claim(startSql(assistId, m_user, now) + stillSql(row, false)); });
        } else if (!ticked && row.running()) {
            const Booking booking = stopBooking(assistId, row);
            applied = booking.applied;
            total = booking.total;
        } else if (!ticked && nonZero(row.activo)) {
            applied = inTransaction([&] { return claim(resetSql(assistId) + stillSql(row, false)); });
        }
        if (applied)
            return total;
        if (attempt == kAttempts)
            throw changedTooOften();
    }
}

WorkCounter::PauseResult WorkCounter::pauseOrResumeState(int assistId)
{
    Row seen;
    for (int attempt = 1;; ++attempt) {
        const Row row = read(assistId);
        // The first read is the reference. If a retry finds the counter different from it, someone
        // else acted, and the result is Changed without writing.
        if (attempt == 1)
            seen = row;
        else if (!sameCounter(seen, row))
            return PauseResult::Changed; // paused, resumed or stopped elsewhere: done by them
        if (!row.found)
            return PauseResult::NotFound;

        bool applied = false;
        PauseResult result = PauseResult::Paused;
        if (row.running()) {
            // A pause books the minutes worked with no minimum: a total of 10 with 3 minutes
            // becomes 13, and the counter stays claimed with no start.
            const qint64 e = runningMinutes(row);
            applied = inTransaction([&] {
                if (e < 1)
                    return claim(pauseSql(assistId) + stillSql(row, false));
                // No minimum here: the pause books the minutes worked.
                if (!claim(totalSql(assistId, row.duracao + e) + stillSql(row, true)))
                    return false;
                writeJournal(assistId, m_user, e);
                m_cn.execute(pauseSql(assistId));
                return true;
            });
        } else if (row.paused()) {
            // A counter stopped elsewhere since the list was filled is not started again: it
            // would run without an opener and book for nobody's list.
            const QDateTime now = clock().now();
            result = PauseResult::Resumed;
            applied = inTransaction([&] { return claim(resumeSql(assistId, now) + stillSql(row, false)); });
        } else {
            // A counter that is neither running nor paused, meaning null or 0, is reported Stopped
            // without any write.
            return PauseResult::Stopped;
        }
        if (applied)
            return result;
        if (attempt == kAttempts)
            throw changedTooOften();
    }
}

bool WorkCounter::pauseOrResume(int assistId)
{
    // True only when the counter was paused just now; Resumed, Changed, Stopped and NotFound all
    // give false.
    return pauseOrResumeState(assistId) == PauseResult::Paused;
}

bool WorkCounter::terminate(int assistId)
{
    // A running counter is stopped with the minimum booking, and a paused one is reset without
    // booking. True is also returned for a counter already stopped or never started; false only
    // when the request row is missing.
    for (int attempt = 1;; ++attempt) {
        const Row row = read(assistId);
        if (!row.found)
            return false;
        bool applied = true;
        if (row.running())
            applied = stopBooking(assistId, row).applied;
        else if (row.paused())
            applied = inTransaction([&] { return claim(resetSql(assistId) + stillSql(row, false)); });
        if (applied)
            return true;
        if (attempt == kAttempts)
            throw changedTooOften();
    }
}

} // namespace orvane
