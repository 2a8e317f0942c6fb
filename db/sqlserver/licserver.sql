-- Licserver: technicians, requests, work journal, customers and their records.
-- Flags are integers, non-zero meaning true.

-- Technicians (cliente_main_id 0 or null) and customers' logins to the web site.
CREATE TABLE tbUsers (
    user_id         INT IDENTITY(1,1) PRIMARY KEY,
    username        NVARCHAR(50),
    password        NVARCHAR(100),
    nome            NVARCHAR(255),
    cliente_main_id INT
);
CREATE INDEX ix_tbUsers_username ON tbUsers (username);
CREATE INDEX ix_tbUsers_cliente ON tbUsers (cliente_main_id);

-- Customers and their maintenance contract. A contract runs in periods of
-- contrato_meses months from contrato_inicio, each with contrato_horas hours.
CREATE TABLE tbClients_Main (
    cliente_main_id INT IDENTITY(1,1) PRIMARY KEY,
    descrit         NVARCHAR(255),
    descrit_small   NVARCHAR(100),
    chave           NVARCHAR(50),
    contrato        INT,
    prazo_resposta  INT,
    contrato_inicio DATETIME,
    contrato_meses  INT,
    contrato_horas  FLOAT,
    contacto_nome   NVARCHAR(255),
    telefone        NVARCHAR(50),
    email           NVARCHAR(255)
);
CREATE INDEX ix_tbClients_Main_descrit ON tbClients_Main (descrit);
CREATE INDEX ix_tbClients_Main_chave ON tbClients_Main (chave);

CREATE TABLE tbServers (
    server_id              INT IDENTITY(1,1) PRIMARY KEY,
    cliente_main_id        INT,
    nome                   NVARCHAR(100),
    windows_domain         NVARCHAR(255),
    administrator_account  NVARCHAR(100),
    administrator_password NVARCHAR(100)
);
CREATE INDEX ix_tbServers_cliente ON tbServers (cliente_main_id);

CREATE TABLE tbUtilizadores_Accoes (
    accao_id INT IDENTITY(1,1) PRIMARY KEY,
    descrit  NVARCHAR(255)
);

-- The customers' end users.
CREATE TABLE tbUtilizadores (
    utilizador_id      INT IDENTITY(1,1) PRIMARY KEY,
    cliente_main_id    INT,
    descrit            NVARCHAR(255),
    username           NVARCHAR(100),
    password           NVARCHAR(100),
    messenger_email    NVARCHAR(255),
    messenger_password NVARCHAR(100),
    folder_profile     NVARCHAR(255),
    folder_personal    NVARCHAR(255),
    accao_id           INT,
    desactivado        INT
);
CREATE INDEX ix_tbUtilizadores_cliente ON tbUtilizadores (cliente_main_id, descrit);

-- The customers' computers.
CREATE TABLE tbClients (
    posto_id        INT IDENTITY(1,1) PRIMARY KEY,
    cliente_main_id INT,
    utilizador_id   INT,
    host            NVARCHAR(100),
    descrit         NVARCHAR(255),
    ip              NVARCHAR(50),
    mac_address     NVARCHAR(50)
);
CREATE INDEX ix_tbClients_cliente ON tbClients (cliente_main_id);
CREATE INDEX ix_tbClients_utilizador ON tbClients (utilizador_id);

CREATE TABLE tbEmails (
    email_id        INT IDENTITY(1,1) PRIMARY KEY,
    cliente_main_id INT,
    utilizador_id   INT,
    nome            NVARCHAR(255),
    email           NVARCHAR(255),
    account         NVARCHAR(255),
    password        NVARCHAR(100),
    pop             NVARCHAR(255),
    smtp            NVARCHAR(255)
);
CREATE INDEX ix_tbEmails_cliente ON tbEmails (cliente_main_id, email);
CREATE INDEX ix_tbEmails_utilizador ON tbEmails (utilizador_id);

-- Request types; each flag offers the type for that kind of request.
CREATE TABLE tbAssist_Tipos (
    tipo_id  INT IDENTITY(1,1) PRIMARY KEY,
    descrit  NVARCHAR(255),
    normal   INT,
    remote   INT,
    presente INT,
    internet INT,
    software INT
);

CREATE TABLE tbAssist_Problems (
    problem_id INT IDENTITY(1,1) PRIMARY KEY,
    descrit    NVARCHAR(400)
);
CREATE INDEX ix_tbAssist_Problems_descrit ON tbAssist_Problems (descrit);

CREATE TABLE tbAssist_Solves (
    problem_id INT IDENTITY(1,1) PRIMARY KEY,
    descrit    NVARCHAR(400)
);
CREATE INDEX ix_tbAssist_Solves_descrit ON tbAssist_Solves (descrit);

-- Support requests.
CREATE TABLE tbAssist (
    assist_id           INT IDENTITY(1,1) PRIMARY KEY,
    cliente_main_id     INT,
    tipo_id             INT,
    utilizador_id       INT,
    prioridade_id       INT,
    date_reported       DATETIME,
    date_agendado       DATETIME,
    date_for_close      DATETIME,
    date_closed         DATETIME,
    date_created        DATETIME,
    descrit             NVARCHAR(MAX),
    descrit_closed      NVARCHAR(MAX),
    tecnico             NVARCHAR(50),
    duracao             INT,
    closed              INT,
    terceiros           INT,
    garantia            INT,
    sucess              INT,
    remote              INT,
    internet            INT,
    presente            INT,
    software            INT,
    activo              INT,
    activo_data_inicio  DATETIME,
    activo_user         NVARCHAR(50),
    email_intro         INT,
    email_close         INT,
    extra_id            INT,
    extra_utilizador_id INT,
    extra_closed        INT
);
-- The open queues and their counters select on closed = 0 (and the technician, the report
-- or the scheduled date); the kind flags make the counters index-only. The server's
-- histograms see how few requests are open, so plain indexes serve; filtered ones would
-- demand particular SET options of every client.
CREATE INDEX ix_tbAssist_open ON tbAssist (closed, tecnico) INCLUDE (software, presente, terceiros);
CREATE INDEX ix_tbAssist_open_reported ON tbAssist (closed, date_reported) INCLUDE (software, presente, terceiros);
CREATE INDEX ix_tbAssist_open_agendado ON tbAssist (closed, date_agendado) INCLUDE (software, presente, terceiros);
-- The closed queue reads the latest deadlines first (data_limite below).
CREATE INDEX ix_tbAssist_limite ON tbAssist (date_for_close, date_reported);
-- Only a handful of requests have a counter open at any time.
CREATE INDEX ix_tbAssist_activo ON tbAssist (activo, activo_user);
CREATE INDEX ix_tbAssist_cliente ON tbAssist (cliente_main_id);

-- Work-time journal: one row per booking.
CREATE TABLE tbAssist_Details (
    id        INT IDENTITY(1,1) PRIMARY KEY,
    assist_id INT,
    data      DATETIME,
    tecnico   NVARCHAR(50),
    duracao   INT
);
CREATE INDEX ix_tbAssist_Details_assist ON tbAssist_Details (assist_id, data);
CREATE INDEX ix_tbAssist_Details_tecnico ON tbAssist_Details (tecnico, data);
GO

-- A request with the display names of its customer, end user and type.
CREATE VIEW vwAssist AS
SELECT a.*, c.descrit AS cliente, u.descrit AS utilizador, t.descrit AS tipo
FROM tbAssist a
LEFT JOIN tbClients_Main c ON c.cliente_main_id = a.cliente_main_id
LEFT JOIN tbUtilizadores u ON u.utilizador_id = a.utilizador_id
LEFT JOIN tbAssist_Tipos t ON t.tipo_id = a.tipo_id;
GO

-- The queue view.
CREATE VIEW vwAssist_software AS
SELECT a.*, c.descrit AS cliente, u.descrit AS utilizador, t.descrit AS tipo,
       -- deadline: the one recorded, else two days after the report (the rule without a contract)
       l.data_limite,
       -- whole days past the deadline, at closing for a closed request, now for an open one; 0 when not late
       CASE WHEN DATEDIFF(minute, l.data_limite, l.referencia) > 0
            THEN DATEDIFF(minute, l.data_limite, l.referencia) / 1440 ELSE 0 END AS atrazo,
       -- state in words: closed, counter running or paused, third party, scheduled, late, waiting
       CASE WHEN a.closed <> 0 THEN N'Concluído'
            WHEN a.activo <> 0 AND a.activo_data_inicio IS NOT NULL THEN N'Em curso'
            WHEN a.activo <> 0 THEN N'Em pausa'
            WHEN a.terceiros <> 0 THEN N'Pendente em terceiros'
            WHEN a.date_agendado > GETDATE() THEN N'Agendado'
            WHEN l.data_limite < GETDATE() THEN N'Em atraso'
            ELSE N'Pendente' END AS status,
       -- row icon: C for closed, else P + priority (no priority counts as the lowest, P1)
       CASE WHEN a.closed <> 0 THEN 'C'
            WHEN a.prioridade_id = 3 THEN 'P3'
            WHEN a.prioridade_id = 2 THEN 'P2'
            ELSE 'P1' END AS icon
FROM tbAssist a
LEFT JOIN tbClients_Main c ON c.cliente_main_id = a.cliente_main_id
LEFT JOIN tbUtilizadores u ON u.utilizador_id = a.utilizador_id
LEFT JOIN tbAssist_Tipos t ON t.tipo_id = a.tipo_id
CROSS APPLY (SELECT COALESCE(a.date_for_close, DATEADD(day, 2, a.date_reported)) AS data_limite,
                    CASE WHEN a.closed <> 0 THEN COALESCE(a.date_closed, GETDATE()) ELSE GETDATE() END AS referencia) l;
GO

-- The customer with its contact line.
CREATE VIEW vwClients_Main AS
SELECT c.*,
       -- contact person and telephone, whichever are known; null when neither is
       CASE WHEN c.contacto_nome IS NULL AND c.telefone IS NULL THEN NULL
            WHEN c.telefone IS NULL THEN N'Contacto: ' + c.contacto_nome
            WHEN c.contacto_nome IS NULL THEN N'Contacto: Tel. ' + c.telefone
            ELSE N'Contacto: ' + c.contacto_nome + N' - Tel. ' + c.telefone END AS contacto
FROM tbClients_Main c;
GO

-- Contract periods. Period k starts k * contrato_meses months after contrato_inicio
-- (DATEADD puts a day the month lacks on its last day). n0: whole periods from the
-- contract start to this month, in months; n: the period holding today.
CREATE VIEW vwClients_Main_Renovacoes AS
SELECT c.cliente_main_id, c.descrit, c.email,
       -- start of the current contract period; null without a running contract
       CASE WHEN p.n >= 0 THEN DATEADD(month, p.n, q.inicio) END AS data_renova,
       -- start of the previous period; null in the first period
       CASE WHEN p.n >= c.contrato_meses THEN DATEADD(month, p.n - c.contrato_meses, q.inicio) END AS data_renova_last,
       -- start of the next period
       CASE WHEN p.n >= 0 THEN DATEADD(month, p.n + c.contrato_meses, q.inicio) END AS data_renova_next,
       -- contracted hours per period
       CASE WHEN p.n >= 0 THEN c.contrato_horas END AS limite_mensal
FROM tbClients_Main c
CROSS APPLY (SELECT CAST(CAST(c.contrato_inicio AS DATE) AS DATETIME) AS inicio,
                    CASE WHEN c.contrato <> 0 AND c.contrato_inicio IS NOT NULL AND c.contrato_meses > 0
                         THEN DATEDIFF(month, c.contrato_inicio, GETDATE()) / c.contrato_meses * c.contrato_meses
                    END AS n0) q
CROSS APPLY (SELECT CASE WHEN DATEADD(month, q.n0, q.inicio) > GETDATE() THEN q.n0 - c.contrato_meses
                         ELSE q.n0 END AS n) p;
GO

-- The contract periods with the hours booked in the journal for the customer's requests.
CREATE VIEW vwClients_Main_Renovacoes_Completo AS
SELECT h.*,
       -- share of the current period's hours consumed (1 = 100 %); null without a limit
       CASE WHEN h.limite_mensal > 0 THEN h.duracao_actual_horas / h.limite_mensal END AS consumo
FROM (SELECT r.cliente_main_id, r.descrit, r.data_renova, r.data_renova_last, r.data_renova_next,
             r.limite_mensal,
             -- hours booked since the start of the current period
             CASE WHEN r.data_renova IS NOT NULL THEN
                 COALESCE((SELECT SUM(d.duracao) FROM tbAssist a JOIN tbAssist_Details d ON d.assist_id = a.assist_id
                           WHERE a.cliente_main_id = r.cliente_main_id AND d.data >= r.data_renova
                             AND d.data < r.data_renova_next), 0) / 60.0 END AS duracao_actual_horas,
             -- hours booked in the previous period
             CASE WHEN r.data_renova_last IS NOT NULL THEN
                 COALESCE((SELECT SUM(d.duracao) FROM tbAssist a JOIN tbAssist_Details d ON d.assist_id = a.assist_id
                           WHERE a.cliente_main_id = r.cliente_main_id AND d.data >= r.data_renova_last
                             AND d.data < r.data_renova), 0) / 60.0 END AS duracao_facturadas_horas,
             -- the customer's general e-mail address
             r.email
      FROM vwClients_Main_Renovacoes r) h;
GO
