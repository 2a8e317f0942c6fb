/*
 * Supplies the shared seed data and a scripted login answerer for the main-window tests. The SQL
 * seeds three users, one client and eight assistance requests, which differ by priority, the
 * closed, terceiros, internet, presente and software flags, and one scheduled date.
 * ScriptedLogin::askLogin records what the login window was pre-filled with, then replays queued
 * answers in order.
 */
#include "tests/mainwindow/MainWindowFixture.h"

namespace orvane::test {

// Every date is computed from the current local time, so each request's place relative to now
// stays the same whenever the tests run. The NULL priority of 103, the NULL software flag of 104
// and the NULL password of 'semsenha' give the code real nulls to meet.
const char *const kQueueFixtureSql = R"sql(
INSERT INTO tbUsers (username, password, nome) VALUES ('ana', 'Segredo', 'Ana Costa');
INSERT INTO tbUsers (username, password, nome) VALUES ('rui', 'pw', 'Rui Lopes');
INSERT INTO tbUsers (username, password, nome) VALUES ('semsenha', NULL, 'Sem Senha');
INSERT INTO tbClients_Main (cliente_main_id, descrit) VALUES (1, 'Farmácia Central');
INSERT INTO tbAssist (assist_id, cliente_main_id, prioridade_id, date_reported, date_for_close, descrit, tecnico,
                      closed, terceiros, internet, presente, software)
VALUES
 (101, 1, 3,    datetime('now','localtime','-1 day'), datetime('now','localtime','+1 day'), 'Servidor parado', 'rui', 0, 0, 0, 0, 0),
 (102, 1, 1,    datetime('now','localtime','-1 day'), datetime('now','localtime','+2 day'), 'Impressora', 'rui', 0, 0, 0, 0, 0),
 (103, 1, NULL, datetime('now','localtime','-1 day'), datetime('now','localtime','+3 day'), 'Sem prioridade', 'rui', 0, 0, 0, 0, 0),
 (104, 1, 2,    datetime('now','localtime','-1 day'), datetime('now','localtime','+4 day'), 'Na operadora', 'rui', 0, 1, 1, 0, NULL),
 (105, 1, 2,    datetime('now','localtime','-1 day'), datetime('now','localtime','+5 day'), 'Programa', 'rui', 0, 0, 0, 0, 1),
 (106, 1, 2,    datetime('now','localtime','-1 day'), datetime('now','localtime','+6 day'), 'Portátil cá', 'rui', 0, 1, 0, 1, 0),
 (107, 1, 2,    datetime('now','localtime','-9 day'), datetime('now','localtime','-7 day'), 'Resolvido', 'rui', 1, 0, 0, 0, 0);
INSERT INTO tbAssist (assist_id, cliente_main_id, prioridade_id, date_reported, date_agendado, date_for_close, descrit,
                      tecnico, closed)
VALUES (108, 1, 2, datetime('now','localtime'), datetime('now','localtime','+3 day'), datetime('now','localtime','+7 day'),
        'Visita marcada', 'rui', 0);
)sql";

LoginAnswer ScriptedLogin::askLogin(const QString &user, const QString &password)
{
    // The proposal is recorded before answering, so it is kept even when the answer is a cancel.
    proposals.append({user, password});
    // An empty queue gives the same answer as cancel(), so a login loop ends instead of waiting.
    // For example, after two queued answers the third showing cancels.
    return answers.isEmpty() ? LoginAnswer{true, {}, {}} : answers.dequeue();
}

} // namespace orvane::test
