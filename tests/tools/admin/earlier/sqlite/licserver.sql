-- Licserver: technicians, requests, work journal, customers and their records.
-- Dates are text 'yyyy-MM-dd HH:mm:ss' (local time) in columns declared DATETIME, which
-- is how a date is told from a text that merely looks like one. Texts compare as the
-- server's default collation does (CI_AS: case-insensitive, accent-sensitive, trailing
-- blanks ignored); the program registers it on every connection.
-- flags are integers, non-zero meaning true.

PRAGMA journal_mode = WAL;
-- The schema generation; a connection refuses a file of an older one.
PRAGMA user_version = 2;

-- A view's computed date columns, which SQLite keeps no type for.
CREATE TABLE orvane_date_columns (name TEXT PRIMARY KEY);
INSERT INTO orvane_date_columns (name) VALUES ('data_limite'), ('data_renova'), ('data_renova_last'), ('data_renova_next');

-- Technicians (cliente_main_id 0 or null) and customers' logins to the web site.
CREATE TABLE tbUsers (
    user_id         INTEGER PRIMARY KEY AUTOINCREMENT,
    username        TEXT COLLATE CI_AS,
    password        TEXT COLLATE CI_AS,
    nome            TEXT COLLATE CI_AS,
    cliente_main_id INTEGER
);
CREATE INDEX ix_tbUsers_username ON tbUsers (username);
CREATE INDEX ix_tbUsers_cliente ON tbUsers (cliente_main_id);

-- Customers and their maintenance contract. A contract runs in periods of
-- contrato_meses months from contrato_inicio, each with contrato_horas hours.
CREATE TABLE tbClients_Main (
    cliente_main_id INTEGER PRIMARY KEY AUTOINCREMENT,
    descrit         TEXT COLLATE CI_AS,
    descrit_small   TEXT COLLATE CI_AS,
    chave           TEXT COLLATE CI_AS,
    contrato        INTEGER,
    prazo_resposta  INTEGER,
    contrato_inicio DATETIME,
    contrato_meses  INTEGER,
    contrato_horas  REAL,
    contacto_nome   TEXT COLLATE CI_AS,
    telefone        TEXT COLLATE CI_AS,
    email           TEXT COLLATE CI_AS
);
CREATE INDEX ix_tbClients_Main_descrit ON tbClients_Main (descrit);
CREATE INDEX ix_tbClients_Main_chave ON tbClients_Main (chave);

CREATE TABLE tbServers (
    server_id              INTEGER PRIMARY KEY AUTOINCREMENT,
    cliente_main_id        INTEGER,
    nome                   TEXT COLLATE CI_AS,
    windows_domain         TEXT COLLATE CI_AS,
    administrator_account  TEXT COLLATE CI_AS,
    administrator_password TEXT COLLATE CI_AS
);
CREATE INDEX ix_tbServers_cliente ON tbServers (cliente_main_id);

CREATE TABLE tbUtilizadores_Accoes (
    accao_id INTEGER PRIMARY KEY AUTOINCREMENT,
    descrit  TEXT COLLATE CI_AS
);

-- The customers' end users.
CREATE TABLE tbUtilizadores (
    utilizador_id      INTEGER PRIMARY KEY AUTOINCREMENT,
    cliente_main_id    INTEGER,
    descrit            TEXT COLLATE CI_AS,
    username           TEXT COLLATE CI_AS,
    password           TEXT COLLATE CI_AS,
    messenger_email    TEXT COLLATE CI_AS,
    messenger_password TEXT COLLATE CI_AS,
    folder_profile     TEXT COLLATE CI_AS,
    folder_personal    TEXT COLLATE CI_AS,
    accao_id           INTEGER,
    desactivado        INTEGER
);
CREATE INDEX ix_tbUtilizadores_cliente ON tbUtilizadores (cliente_main_id, descrit);

-- The customers' computers.
CREATE TABLE tbClients (
    posto_id        INTEGER PRIMARY KEY AUTOINCREMENT,
    cliente_main_id INTEGER,
    utilizador_id   INTEGER,
    host            TEXT COLLATE CI_AS,
    descrit         TEXT COLLATE CI_AS,
    ip              TEXT COLLATE CI_AS,
    mac_address     TEXT COLLATE CI_AS
);
CREATE INDEX ix_tbClients_cliente ON tbClients (cliente_main_id);
CREATE INDEX ix_tbClients_utilizador ON tbClients (utilizador_id);

CREATE TABLE tbEmails (
    email_id        INTEGER PRIMARY KEY AUTOINCREMENT,
    cliente_main_id INTEGER,
    utilizador_id   INTEGER,
    nome            TEXT COLLATE CI_AS,
    email           TEXT COLLATE CI_AS,
    account         TEXT COLLATE CI_AS,
    password        TEXT COLLATE CI_AS,
    pop             TEXT COLLATE CI_AS,
    smtp            TEXT COLLATE CI_AS
);
CREATE INDEX ix_tbEmails_cliente ON tbEmails (cliente_main_id, email);
CREATE INDEX ix_tbEmails_utilizador ON tbEmails (utilizador_id);

-- Request types; each flag offers the type for that kind of request.
CREATE TABLE tbAssist_Tipos (
    tipo_id  INTEGER PRIMARY KEY AUTOINCREMENT,
    descrit  TEXT COLLATE CI_AS,
    normal   INTEGER,
    remote   INTEGER,
    presente INTEGER,
    internet INTEGER,
    software INTEGER
);

CREATE TABLE tbAssist_Problems (
    problem_id INTEGER PRIMARY KEY AUTOINCREMENT,
    descrit    TEXT COLLATE CI_AS
);
CREATE INDEX ix_tbAssist_Problems_descrit ON tbAssist_Problems (descrit);

CREATE TABLE tbAssist_Solves (
    problem_id INTEGER PRIMARY KEY AUTOINCREMENT,
    descrit    TEXT COLLATE CI_AS
);
CREATE INDEX ix_tbAssist_Solves_descrit ON tbAssist_Solves (descrit);

-- Support requests.
CREATE TABLE tbAssist (
    assist_id           INTEGER PRIMARY KEY AUTOINCREMENT,
    cliente_main_id     INTEGER,
    tipo_id             INTEGER,
    utilizador_id       INTEGER,
    prioridade_id       INTEGER,
    date_reported       DATETIME,
    date_agendado       DATETIME,
    date_for_close      DATETIME,
    date_closed         DATETIME,
    date_created        DATETIME,
    descrit             TEXT COLLATE CI_AS,
    descrit_closed      TEXT COLLATE CI_AS,
    tecnico             TEXT COLLATE CI_AS,
    duracao             INTEGER,
    closed              INTEGER,
    terceiros           INTEGER,
    garantia            INTEGER,
    sucess              INTEGER,
    remote              INTEGER,
    internet            INTEGER,
    presente            INTEGER,
    software            INTEGER,
    activo              INTEGER,
    activo_data_inicio  DATETIME,
    activo_user         TEXT COLLATE CI_AS,
    email_intro         INTEGER,
    email_close         INTEGER,
    extra_id            INTEGER,
    extra_utilizador_id INTEGER,
    extra_closed        INTEGER
);
-- The open queues and their counters select on closed = 0 (and the technician, the report
-- or the scheduled date). Partial indexes keep their statistics true to the few open
-- requests among many closed; a range on a date works its bound out once instead of for
-- every open request; the kind flags make the counters index-only.
CREATE INDEX ix_tbAssist_open ON tbAssist (tecnico, software, presente, terceiros) WHERE closed = 0;
CREATE INDEX ix_tbAssist_open_reported ON tbAssist (date_reported, software, presente, terceiros) WHERE closed = 0;
CREATE INDEX ix_tbAssist_open_agendado ON tbAssist (date_agendado, software, presente, terceiros) WHERE closed = 0;
-- The pending counters count by report date over the open requests outside the software
-- and present-machine queues, without reading the flags of the others.
CREATE INDEX ix_tbAssist_pending_reported ON tbAssist (date_reported)
    WHERE closed = 0 AND (software is null OR software = 0) AND (presente is null OR presente = 0);
-- The third-party, software and present-machine counters then count only their own few rows.
CREATE INDEX ix_tbAssist_open_terceiros ON tbAssist (software, presente) WHERE closed = 0 AND terceiros <> 0;
CREATE INDEX ix_tbAssist_open_software ON tbAssist (presente) WHERE closed = 0 AND software <> 0;
CREATE INDEX ix_tbAssist_open_presente ON tbAssist (software) WHERE closed = 0 AND presente <> 0;
-- The closed queue reads the latest deadlines first; same expression as data_limite below.
CREATE INDEX ix_tbAssist_limite ON tbAssist (coalesce(date_for_close, datetime(date_reported, '+2 days')));
-- Only a handful of requests have a counter open at any time.
CREATE INDEX ix_tbAssist_activo ON tbAssist (activo_user) WHERE activo <> 0;
CREATE INDEX ix_tbAssist_cliente ON tbAssist (cliente_main_id);

-- Work-time journal: one row per booking.
CREATE TABLE tbAssist_Details (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    assist_id INTEGER,
    data      DATETIME,
    tecnico   TEXT COLLATE CI_AS,
    duracao   INTEGER
);
CREATE INDEX ix_tbAssist_Details_assist ON tbAssist_Details (assist_id, data);
CREATE INDEX ix_tbAssist_Details_tecnico ON tbAssist_Details (tecnico, data);

-- A request with the display names of its customer, end user and type. Scalar
-- look-ups instead of joins keep the view a single-table query, which SQLite can
-- merge into an outer join (the statistics list joins the journal to it).
CREATE VIEW vwAssist AS
SELECT a.*,
       (SELECT c.descrit FROM tbClients_Main c WHERE c.cliente_main_id = a.cliente_main_id) COLLATE CI_AS AS cliente,
       (SELECT u.descrit FROM tbUtilizadores u WHERE u.utilizador_id = a.utilizador_id) COLLATE CI_AS AS utilizador,
       (SELECT t.descrit FROM tbAssist_Tipos t WHERE t.tipo_id = a.tipo_id) COLLATE CI_AS AS tipo
FROM tbAssist a;

-- The queue view.
CREATE VIEW vwAssist_software AS
SELECT a.*,
       (SELECT c.descrit FROM tbClients_Main c WHERE c.cliente_main_id = a.cliente_main_id) COLLATE CI_AS AS cliente,
       (SELECT u.descrit FROM tbUtilizadores u WHERE u.utilizador_id = a.utilizador_id) COLLATE CI_AS AS utilizador,
       (SELECT t.descrit FROM tbAssist_Tipos t WHERE t.tipo_id = a.tipo_id) COLLATE CI_AS AS tipo,
       -- deadline: the one recorded, else two days after the report (the rule without a contract)
       coalesce(a.date_for_close, datetime(a.date_reported, '+2 days')) AS data_limite,
       -- whole days past the deadline, at closing for a closed request, now for an open one; 0 when not late
       max(0, CAST(julianday(CASE WHEN a.closed <> 0 THEN coalesce(a.date_closed, datetime('now', 'localtime'))
                                  ELSE datetime('now', 'localtime') END)
                   - julianday(coalesce(a.date_for_close, datetime(a.date_reported, '+2 days'))) AS INTEGER)) AS atrazo,
       -- state in words: closed, counter running or paused, third party, scheduled, late, waiting
       CASE WHEN a.closed <> 0 THEN 'Concluído'
            WHEN a.activo <> 0 AND a.activo_data_inicio IS NOT NULL THEN 'Em curso'
            WHEN a.activo <> 0 THEN 'Em pausa'
            WHEN a.terceiros <> 0 THEN 'Pendente em terceiros'
            WHEN a.date_agendado > datetime('now', 'localtime') THEN 'Agendado'
            WHEN coalesce(a.date_for_close, datetime(a.date_reported, '+2 days')) < datetime('now', 'localtime')
                 THEN 'Em atraso'
            ELSE 'Pendente' END COLLATE CI_AS AS status,
       -- row icon: C for closed, else P + priority (no priority counts as the lowest, P1)
       CASE WHEN a.closed <> 0 THEN 'C'
            WHEN a.prioridade_id = 3 THEN 'P3'
            WHEN a.prioridade_id = 2 THEN 'P2'
            ELSE 'P1' END COLLATE CI_AS AS icon
FROM tbAssist a;

-- The customer with its contact line.
CREATE VIEW vwClients_Main AS
SELECT c.*,
       -- contact person and telephone, whichever are known; null when neither is
       CASE WHEN c.contacto_nome IS NULL AND c.telefone IS NULL THEN NULL
            WHEN c.telefone IS NULL THEN 'Contacto: ' || c.contacto_nome
            WHEN c.contacto_nome IS NULL THEN 'Contacto: Tel. ' || c.telefone
            ELSE 'Contacto: ' || c.contacto_nome || ' - Tel. ' || c.telefone END COLLATE CI_AS AS contacto
FROM tbClients_Main c;

-- Contract periods. Period k starts k * contrato_meses months after contrato_inicio; a
-- start day the month lacks (the 31st in April) falls on that month's last day (when
-- SQLite rolls the date over into the next month, step back to the end of the month).
-- p0.n: whole periods from the contract start to this month, in months;
-- p1.n: the period holding today (one period back when p0's candidate lies after today).
-- DISTINCT changes no row (one per customer) but keeps SQLite from copying these long
-- expressions into each place a query uses them: the dates are worked out once a row.
CREATE VIEW vwClients_Main_Renovacoes AS
SELECT DISTINCT p1.cliente_main_id, p1.descrit, p1.email,
       -- start of the current contract period; null without a running contract
       CASE WHEN p1.n >= 0 THEN
           CASE WHEN strftime('%d', date(p1.inicio, (p1.n) || ' months')) = strftime('%d', p1.inicio)
                THEN datetime(date(p1.inicio, (p1.n) || ' months'))
                ELSE datetime(date(p1.inicio, (p1.n) || ' months'), 'start of month', '-1 day') END END AS data_renova,
       -- start of the previous period; null in the first period
       CASE WHEN p1.n >= p1.meses THEN
           CASE WHEN strftime('%d', date(p1.inicio, (p1.n - p1.meses) || ' months')) = strftime('%d', p1.inicio)
                THEN datetime(date(p1.inicio, (p1.n - p1.meses) || ' months'))
                ELSE datetime(date(p1.inicio, (p1.n - p1.meses) || ' months'), 'start of month', '-1 day') END END AS data_renova_last,
       -- start of the next period
       CASE WHEN p1.n >= 0 THEN
           CASE WHEN strftime('%d', date(p1.inicio, (p1.n + p1.meses) || ' months')) = strftime('%d', p1.inicio)
                THEN datetime(date(p1.inicio, (p1.n + p1.meses) || ' months'))
                ELSE datetime(date(p1.inicio, (p1.n + p1.meses) || ' months'), 'start of month', '-1 day') END END AS data_renova_next,
       -- contracted hours per period
       CASE WHEN p1.n >= 0 THEN p1.horas END AS limite_mensal
FROM (SELECT p0.cliente_main_id, p0.descrit, p0.email, p0.inicio, p0.meses, p0.horas,
             CASE WHEN (CASE WHEN strftime('%d', date(p0.inicio, (p0.n) || ' months')) = strftime('%d', p0.inicio)
                            THEN datetime(date(p0.inicio, (p0.n) || ' months'))
                            ELSE datetime(date(p0.inicio, (p0.n) || ' months'), 'start of month', '-1 day') END) > datetime('now', 'localtime')
                  THEN p0.n - p0.meses ELSE p0.n END AS n
      FROM (SELECT c.cliente_main_id, c.descrit, c.email, date(c.contrato_inicio) AS inicio,
                   c.contrato_meses AS meses, c.contrato_horas AS horas,
                   CASE WHEN c.contrato <> 0 AND c.contrato_inicio IS NOT NULL AND c.contrato_meses > 0 THEN
                       (CAST(strftime('%Y', 'now', 'localtime') AS INTEGER) * 12
                        + CAST(strftime('%m', 'now', 'localtime') AS INTEGER)
                        - CAST(strftime('%Y', c.contrato_inicio) AS INTEGER) * 12
                        - CAST(strftime('%m', c.contrato_inicio) AS INTEGER))
                       / c.contrato_meses * c.contrato_meses
                   END AS n
            FROM tbClients_Main c) p0) p1;

-- The contract periods with the hours booked in the journal for the customer's requests.
CREATE VIEW vwClients_Main_Renovacoes_Completo AS
SELECT h.*,
       -- share of the current period's hours consumed (1 = 100 %); null without a limit
       CASE WHEN h.limite_mensal > 0 THEN h.duracao_actual_horas / h.limite_mensal END AS consumo
FROM (SELECT r.cliente_main_id, r.descrit, r.data_renova, r.data_renova_last, r.data_renova_next,
             r.limite_mensal,
             -- hours booked since the start of the current period
             CASE WHEN r.data_renova IS NOT NULL THEN
                 coalesce((SELECT sum(d.duracao) FROM tbAssist a JOIN tbAssist_Details d ON d.assist_id = a.assist_id
                           WHERE a.cliente_main_id = r.cliente_main_id AND d.data >= r.data_renova
                             AND d.data < r.data_renova_next), 0) / 60.0 END AS duracao_actual_horas,
             -- hours booked in the previous period
             CASE WHEN r.data_renova_last IS NOT NULL THEN
                 coalesce((SELECT sum(d.duracao) FROM tbAssist a JOIN tbAssist_Details d ON d.assist_id = a.assist_id
                           WHERE a.cliente_main_id = r.cliente_main_id AND d.data >= r.data_renova_last
                             AND d.data < r.data_renova), 0) / 60.0 END AS duracao_facturadas_horas,
             -- the customer's general e-mail address
             r.email
      FROM vwClients_Main_Renovacoes r) h;

-- Starting statistics until ANALYZE measures real ones: with none, SQLite walks every
-- request in deadline order instead of sorting the few open ones.
ANALYZE;
INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES
    ('tbAssist', 'ix_tbAssist_open', '2000 100 50 30 20'),
    ('tbAssist', 'ix_tbAssist_open_reported', '2000 1 1 1 1'),
    ('tbAssist', 'ix_tbAssist_open_agendado', '2000 2 2 2 2'),
    ('tbAssist', 'ix_tbAssist_open_terceiros', '100 50 34'),
    ('tbAssist', 'ix_tbAssist_open_software', '150 150'),
    ('tbAssist', 'ix_tbAssist_open_presente', '150 150'),
    ('tbAssist', 'ix_tbAssist_pending_reported', '1500 1');
