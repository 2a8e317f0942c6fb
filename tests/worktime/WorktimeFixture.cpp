/*
 * Builds the shared database fixture for the worktime tests and the helpers the tests drive it
 * with. The seed SQL and the SQLite fault triggers go into the TestDatabase together; on a server
 * the PostgreSQL triggers are added afterwards, and only then is the DatabaseSnapshot taken, so
 * every restore brings back the seed data and the triggers. Before each case, WorkFixture::restore
 * puts the snapshot back and installs a fresh stopped clock at fixtureNow(). The remaining helpers
 * are independent of one another: fault points armed through rows of test_fault, a scoped TZ
 * override, a clock that runs a hook on a chosen reading, and a reader for a request's journal.
 */
#include "tests/worktime/WorktimeFixture.h"

#include <QFile>
#include <ctime>
#include <sqlite3.h>

namespace orvane::test {

// Requests 201, 204 and 205 belong to technician 'rui' and the others to 'ana'. Request 204 is the
// only closed one and is dated two weeks earlier. Request 205 leaves its priority and duracao
// NULL, and every other request starts with duracao 0. Priority ids 1 to 3 and the closed flag
// decide the row icons that the statistics tests check.
const char *const kWorkFixtureSql = R"sql(
INSERT INTO tbUsers (username, password, nome) VALUES ('ana', 'pw', 'Ana Costa');
INSERT INTO tbUsers (username, password, nome) VALUES ('rui', 'pw', 'Rui Lopes');
INSERT INTO tbClients_Main (cliente_main_id, descrit) VALUES (1, 'Farmácia Central');
INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit) VALUES (1, 1, 'Dona Rosa');
INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit) VALUES (2, 1, 'Sr. Alves');
INSERT INTO tbAssist (assist_id, cliente_main_id, utilizador_id, prioridade_id, date_reported, descrit, tecnico, duracao, closed)
VALUES
 (201, 1, 1, 1,    '2024-03-14 09:00:00', 'Servidor parado', 'rui', 0, 0),
 (202, 1, 2, 2,    '2024-03-14 09:00:00', 'Impressora', 'ana', 0, 0),
 (203, 1, 1, 3,    '2024-03-14 09:00:00', 'Rede lenta', 'ana', 0, 0),
 (204, 1, 2, 2,    '2024-03-01 09:00:00', 'Resolvido', 'rui', 0, 1),
 (205, 1, 1, NULL, '2024-03-14 09:00:00', 'Sem prioridade', 'rui', NULL, 0),
 (206, 1, 2, 2,    '2024-03-14 09:00:00', 'Portátil', 'ana', 0, 0);
)sql";

// Each trigger tests its condition per statement against the test_fault table, so arming a point
// is just a row insert and needs no schema change. IS NOT compares null-safely, so a change from
// or to NULL also counts as a change. RAISE(ABORT) fails only the statement that fired the
// trigger, and any transaction around it decides what else is undone. The "total" trigger fires
// only when duracao actually changes, so an UPDATE that rewrites the same total passes.
const char *const kFaultTriggersSql = R"sql(
CREATE TABLE test_fault (point TEXT);
CREATE TRIGGER test_fault_insert BEFORE INSERT ON tbAssist
WHEN EXISTS (SELECT 1 FROM test_fault WHERE point = 'insert')
BEGIN SELECT RAISE(ABORT, 'injected fault: insert'); END;
CREATE TRIGGER test_fault_journal BEFORE INSERT ON tbAssist_Details
WHEN EXISTS (SELECT 1 FROM test_fault WHERE point = 'journal')
BEGIN SELECT RAISE(ABORT, 'injected fault: journal'); END;
CREATE TRIGGER test_fault_update BEFORE UPDATE ON tbAssist
WHEN (NEW.descrit IS NOT OLD.descrit OR NEW.descrit_closed IS NOT OLD.descrit_closed
      OR NEW.cliente_main_id IS NOT OLD.cliente_main_id)
 AND EXISTS (SELECT 1 FROM test_fault WHERE point = 'update')
BEGIN SELECT RAISE(ABORT, 'injected fault: update'); END;
CREATE TRIGGER test_fault_total BEFORE UPDATE ON tbAssist
WHEN NEW.duracao IS NOT OLD.duracao AND EXISTS (SELECT 1 FROM test_fault WHERE point = 'total')
BEGIN SELECT RAISE(ABORT, 'injected fault: total'); END;
CREATE TRIGGER test_fault_start BEFORE UPDATE ON tbAssist
WHEN NEW.activo_data_inicio IS NOT NULL AND OLD.activo_data_inicio IS NULL
 AND EXISTS (SELECT 1 FROM test_fault WHERE point = 'start')
BEGIN SELECT RAISE(ABORT, 'injected fault: start'); END;
CREATE TRIGGER test_fault_pause BEFORE UPDATE ON tbAssist
WHEN NEW.activo = 1 AND NEW.activo_data_inicio IS NULL AND OLD.activo_data_inicio IS NOT NULL
 AND EXISTS (SELECT 1 FROM test_fault WHERE point = 'pause')
BEGIN SELECT RAISE(ABORT, 'injected fault: pause'); END;
CREATE TRIGGER test_fault_reset BEFORE UPDATE ON tbAssist
WHEN NEW.activo = 0 AND OLD.activo <> 0 AND EXISTS (SELECT 1 FROM test_fault WHERE point = 'reset')
BEGIN SELECT RAISE(ABORT, 'injected fault: reset'); END;
)sql";

// The same points for the server, made in the copy of the fixture.
const char *const kServerFaultTriggersSql = R"sql(
CREATE TABLE test_fault (point text);
CREATE FUNCTION test_fault_raise() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM test_fault WHERE point = TG_ARGV[0]) THEN
    RAISE EXCEPTION 'injected fault: %', TG_ARGV[0];
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER test_fault_insert BEFORE INSERT ON tbAssist
FOR EACH ROW EXECUTE FUNCTION test_fault_raise('insert');
CREATE TRIGGER test_fault_journal BEFORE INSERT ON tbAssist_Details
FOR EACH ROW EXECUTE FUNCTION test_fault_raise('journal');
CREATE TRIGGER test_fault_update BEFORE UPDATE ON tbAssist FOR EACH ROW
WHEN (NEW.descrit IS DISTINCT FROM OLD.descrit OR NEW.descrit_closed IS DISTINCT FROM OLD.descrit_closed
      OR NEW.cliente_main_id IS DISTINCT FROM OLD.cliente_main_id)
EXECUTE FUNCTION test_fault_raise('update');
CREATE TRIGGER test_fault_total BEFORE UPDATE ON tbAssist FOR EACH ROW
WHEN (NEW.duracao IS DISTINCT FROM OLD.duracao) EXECUTE FUNCTION test_fault_raise('total');
CREATE TRIGGER test_fault_start BEFORE UPDATE ON tbAssist FOR EACH ROW
WHEN (NEW.activo_data_inicio IS NOT NULL AND OLD.activo_data_inicio IS NULL)
EXECUTE FUNCTION test_fault_raise('start');
CREATE TRIGGER test_fault_pause BEFORE UPDATE ON tbAssist FOR EACH ROW
WHEN (NEW.activo = 1 AND NEW.activo_data_inicio IS NULL AND OLD.activo_data_inicio IS NOT NULL)
EXECUTE FUNCTION test_fault_raise('pause');
CREATE TRIGGER test_fault_reset BEFORE UPDATE ON tbAssist FOR EACH ROW
WHEN (NEW.activo = 0 AND OLD.activo <> 0) EXECUTE FUNCTION test_fault_raise('reset');
)sql";

// The SQLite triggers already came in with the seed SQL in WorkFixture, so this adds anything only
// when the database is on a server. It must run before the snapshot is taken, or a restore would
// drop the triggers.
void addServerFaultTriggers(const TestDatabase &db)
{
    if (db.onServer())
        db.execLic(QString::fromUtf8(kServerFaultTriggersSql));
}

// Clearing the table first means at most one point is armed at a time: arming a new point disarms
// the previous one. The point name goes into the SQL literal unquoted.
void armFault(const TestDatabase &db, const QString &point)
{
    db.execLic(
        QStringLiteral("DELETE FROM test_fault; INSERT INTO test_fault (point) VALUES ('%1');").arg(point));
}

// With test_fault empty, the EXISTS check in every trigger is false and all statements pass.
void disarmFaults(const TestDatabase &db)
{
    db.execLic(QStringLiteral("DELETE FROM test_fault;"));
}

// The previous value and whether TZ was set at all are stored separately, so the destructor can
// tell an unset TZ from an empty one.
TimeZoneScope::TimeZoneScope(const QByteArray &zone)
    : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    // The C library caches the zone it read, so localtime and mktime see the new TZ only after
    // tzset().
    tzset();
}

TimeZoneScope::~TimeZoneScope()
{
    // Puts back exactly the earlier state: the old value if TZ was set, no variable otherwise.
    if (m_had)
        qputenv("TZ", m_saved);
    else
        qunsetenv("TZ");
    // Reloads the zone again, so times made after the scope use the restored setting.
    tzset();
}

// Every call counts, including the calls before fireAt and the calls made by the hook itself.
// fired is set before hook() runs, so clock readings made by the other workstation's action inside
// the hook cannot fire it a second time. With fireAt at 0 the hook never fires, because the count
// reaches 1 on the first reading.
QDateTime InterleavingClock::now() const
{
    ++readings;
    if (!fired && readings == fireAt && hook) {
        fired = true;
        hook();
    }
    // The hook does not change the time returned: this reading still gets the stopped ManualClock
    // time.
    return ManualClock::now();
}

DatabaseSnapshot::DatabaseSnapshot(TestDatabase &db)
    : m_server(db.serverLic()), m_file(db.licFile()), m_copy(m_file + QStringLiteral(".snapshot"))
{
    // A server database takes and restores its own snapshot, so no file is copied.
    if (m_server) {
        m_server->snapshot();
        return;
    }
    // QFile::copy refuses to overwrite an existing file, so a copy left over from an earlier run
    // is removed first.
    QFile::remove(m_copy);
    if (!QFile::copy(m_file, m_copy))
        qFatal("cannot copy %s", qPrintable(m_file));
}

// The SQLite fault triggers are appended to the seed SQL, so they are part of the database file
// from the start. The snapshot is made last, after the server triggers, so it holds the complete
// fixture.
WorkFixture::WorkFixture()
    : m_env(std::make_unique<TestEnv>()),
      m_db(std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kWorkFixtureSql) +
                                                      QString::fromUtf8(kFaultTriggersSql)))
{
    addServerFaultTriggers(*m_db);
    m_snapshot = std::make_unique<DatabaseSnapshot>(*m_db);
}

// The snapshot goes before the database, the database before its folders.
WorkFixture::~WorkFixture()
{
    m_snapshot.reset();
    m_db.reset();
    m_env.reset();
}

// Each case gets a new clock at fixtureNow(), so time advanced in an earlier case does not carry
// over. The caller owns the clock, and the global clock is only pointed at it.
void WorkFixture::restore(std::unique_ptr<ManualClock> &clock) const
{
    m_snapshot->restore();
    clock = std::make_unique<ManualClock>(fixtureNow());
    setClock(clock.get());
}

void DatabaseSnapshot::restore() const
{
    if (m_server) {
        m_server->restore();
        return;
    }
    // Stale WAL, shared-memory and rollback-journal files are removed along with the main file, so
    // SQLite cannot apply them to the restored copy. Removing the main file is also needed because
    // QFile::copy will not overwrite it.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_file + QLatin1String(suffix));
    if (!QFile::copy(m_copy, m_file))
        qFatal("cannot restore %s", qPrintable(m_file));
    // Makes the restored file readable and writable by its owner, so the cases can write to it.
    QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

WorkstationHost::WorkstationHost(const QString &connectionString, QString user)
    : FakeMainHost(connectionString, std::move(user))
{
    window.setWindowTitle(QStringLiteral("Orvane - Helvora"));
}

// Rows come back in id order, which is insertion order. A NULL tecnico or duracao becomes an empty
// string through QVariant::toString, so an unassigned 30-minute row reads ":30". For example, rows
// (rui, 20) then (ana, 5) give {"rui:20", "ana:5"}, and a request with no rows gives an empty
// list.
QStringList journal(Connection &cn, int assistId)
{
    QStringList out;
    Recordset rs =
        cn.execute(QStringLiteral("SELECT tecnico, duracao FROM tbAssist_Details WHERE assist_id = ") +
                   QString::number(assistId) + QStringLiteral(" ORDER BY id"));
    for (; !rs.eof(); rs.moveNext())
        out << rs.field(QStringLiteral("tecnico")).toString() + QLatin1Char(':') +
                   rs.field(QStringLiteral("duracao")).toString();
    rs.close();
    return out;
}

} // namespace orvane::test
