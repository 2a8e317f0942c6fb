#include "tests/worktime/WorktimeFixture.h"

#include <QFile>

namespace orvane::test {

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

DatabaseSnapshot::DatabaseSnapshot(const QString &file)
    : m_file(file), m_copy(file + QStringLiteral(".snapshot"))
{
    QFile::remove(m_copy);
    if (!QFile::copy(m_file, m_copy))
        qFatal("cannot copy %s", qPrintable(m_file));
}

WorkFixture::WorkFixture()
    : m_env(std::make_unique<TestEnv>()),
      m_db(std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kWorkFixtureSql))),
      m_snapshot(std::make_unique<DatabaseSnapshot>(m_db->licFile()))
{
}

// The snapshot goes before the database, the database before its folders.
WorkFixture::~WorkFixture()
{
    m_snapshot.reset();
    m_db.reset();
    m_env.reset();
}

void WorkFixture::restore(std::unique_ptr<ManualClock> &clock) const
{
    m_snapshot->restore();
    clock = std::make_unique<ManualClock>(fixtureNow());
    setClock(clock.get());
}

void DatabaseSnapshot::restore() const
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_file + QLatin1String(suffix));
    if (!QFile::copy(m_copy, m_file))
        qFatal("cannot restore %s", qPrintable(m_file));
    QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

WorkstationHost::WorkstationHost(const QString &connectionString, QString user)
    : FakeMainHost(connectionString, std::move(user))
{
    window.setWindowTitle(QStringLiteral("Orvane - Helvora"));
}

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
