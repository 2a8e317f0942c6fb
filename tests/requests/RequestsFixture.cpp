/*
 * Builds, for each test case, a fresh licence database from the fixture rows plus the
 * fault-trigger SQL, and wraps it in FakeMain, the host the request editor connects to. The
 * constructor points XDG_DATA_HOME at a user-data folder inside the test environment, so anything
 * written under the user's data location stays there. The destructor closes the connection and
 * puts the variable back. ModalScript passes its function to setModalRunner when it is built and
 * an empty one when it is destroyed, so the script applies only while the object lives.
 */
#include "tests/requests/RequestsFixture.h"

#include "requests/ModalRunner.h"
#include "tests/worktime/WorktimeFixture.h"

#include <QDir>

namespace orvane::test {

// Request 12's duration of 1000 is the sum of its two detail rows (600 + 400). Requests 50 and 60
// carry the same minutes in tbAssist and in tbAssist_Details. Request 71 is customer 7's open
// request with zero duration.
const char *const kRequestsFixtureSql = R"sql(
INSERT INTO tbUsers (username, cliente_main_id) VALUES ('rui', NULL), ('ana', 0), ('portal', 1), ('', NULL);
INSERT INTO tbClients_Main (cliente_main_id, descrit, contrato, prazo_resposta, contacto_nome, telefone) VALUES
 (1, 'Farmácia Central', 1, 8, 'Dr. Sousa', '210000001'),
 (2, 'Oficina Lopes', 0, 4, NULL, NULL),
 (3, 'Escola Nova', NULL, NULL, NULL, NULL);
INSERT INTO tbClients_Main (cliente_main_id, descrit, contrato, prazo_resposta, contrato_inicio, contrato_meses, contrato_horas) VALUES
 (5, 'Contrato Esgotado', 1, 8, date('now', 'localtime', 'start of month', '-12 months'), 1, 10),
 (6, 'Contrato Quase', 1, 8, date('now', 'localtime', 'start of month', '-12 months'), 1, 100),
 (7, 'Contrato Novo', 1, 8, date('now', 'localtime', 'start of month', '-12 months'), 1, 10);
INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit) VALUES
 (1, 1, 'Maria'), (2, 1, 'João'), (3, 2, 'Pedro'), (4, 5, 'Rita');
INSERT INTO tbAssist_Tipos (tipo_id, descrit, normal, remote, presente, internet, software) VALUES
 (1, 'Impressoras', 1, 1, 0, 0, 0),
 (2, 'Rede', 1, 1, 1, 0, 0),
 (3, 'Hardware', 0, 0, 1, 0, 0),
 (4, 'Programas', 0, 0, 0, 0, 1);
INSERT INTO tbAssist (assist_id, cliente_main_id, tipo_id, utilizador_id, prioridade_id, date_reported, descrit,
                      tecnico, duracao, closed, remote, internet, presente, software, date_created, email_intro)
VALUES
 (10, 1, 1, 1, NULL, '2009-03-02 09:30:00', 'Impressora não imprime', 'rui', 60, 0, 1, 0, 0, 1,
  '2009-03-02 09:31:00', 1),
 (12, 2, 2, 3, 2, '2009-03-02 10:00:00', 'Rede lenta', 'rui', 1000, 0, 0, 0, 1, 0, '2009-03-02 10:00:00', NULL);
INSERT INTO tbAssist (assist_id, cliente_main_id, tipo_id, prioridade_id, date_reported, descrit, descrit_closed,
                      date_closed, tecnico, duracao, closed, date_created)
VALUES (11, 1, 2, 3, '2009-03-02 09:30:00', 'Sem rede', 'Trocado o cabo', '2009-03-03 10:00:00', 'rui', 0, 1,
        '2009-03-02 09:31:00');
INSERT INTO tbAssist (assist_id, cliente_main_id, tipo_id, date_reported, descrit, tecnico, duracao, closed,
                      descrit_closed, date_closed)
VALUES
 (50, 5, 1, datetime('now', 'localtime', 'start of month'), 'Esgotado', 'rui', 570, 0, NULL, NULL),
 (60, 6, 1, datetime('now', 'localtime', 'start of month'), 'Quase', 'rui', 5694, 0, NULL, NULL),
 (70, 7, 1, datetime('now', 'localtime', 'start of month', '-20 days'), 'Antigo', 'rui', 30, 1, 'Feito',
  datetime('now', 'localtime', 'start of month', '-3 days')),
 (71, 7, 1, datetime('now', 'localtime', 'start of month'), 'Aberto', 'rui', 0, 0, NULL, NULL);
INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES
 (12, '2009-03-02 11:00:00', 'rui', 600),
 (12, '2009-03-02 12:00:00', 'rui', 400),
 (50, datetime('now', 'localtime', 'start of month'), 'rui', 570),
 (60, datetime('now', 'localtime', 'start of month'), 'rui', 5694);
)sql";

// m_db is built from m_env, which works only because m_env is declared before m_db in the class.
// The previous XDG_DATA_HOME is read here, before the body changes it.
FakeMain::FakeMain()
    : m_db(m_env, QString::fromUtf8(kRequestsFixtureSql) + QString::fromUtf8(kFaultTriggersSql)),
      m_savedDataHome(qgetenv("XDG_DATA_HOME"))
{
    addServerFaultTriggers(m_db);
    user = QStringLiteral("Ana Costa");
    QDir().mkpath(userData());
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData()));
    open(m_db.licString());
}

// Closed before the database and its folder go.
FakeMain::~FakeMain()
{
    cnLic().close();
    // Restores the value saved at construction, so later test cases see the variable as it was
    // before this one.
    qputenv("XDG_DATA_HOME", m_savedDataHome);
}

QString FakeMain::userData() const
{
    return m_env.root() + QStringLiteral("/user-data");
}

QVariant FakeMain::raw(const QString &sql)
{
    return m_db.rawLic(sql);
}

QVariant FakeMain::value(const QString &sql)
{
    Recordset rs = cnLic().execute(sql);
    // A query with no rows yields a null QVariant, which callers converting with toInt() read as
    // 0.
    const QVariant v = rs.eof() ? QVariant() : rs.value(0);
    rs.close();
    return v;
}

ModalScript::ModalScript(std::function<void(QDialog &)> runner)
{
    setModalRunner(std::move(runner));
}

ModalScript::~ModalScript()
{
    // An empty function removes the runner, so later dialogs are no longer driven by this script.
    setModalRunner({});
}

} // namespace orvane::test
