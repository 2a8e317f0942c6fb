-- Nextrel: the calls logged by the ISDN call server and the contacts that identify callers.
-- Dates are text 'yyyy-MM-dd HH:mm:ss' (local time) in columns declared DATETIME, which
-- is how a date is told from a text that merely looks like one. Texts compare as the
-- server's default collation does (CI_AS: case-insensitive, accent-sensitive, trailing
-- blanks ignored); the program registers it on every connection. Flags are integers.

PRAGMA journal_mode = WAL;
-- The schema generation; a connection refuses a file of an older one.
PRAGMA user_version = 2;

-- A view's computed date columns, which SQLite keeps no type for.
CREATE TABLE orvane_date_columns (name TEXT PRIMARY KEY);

-- One row per call; rdis_id grows with each call.
CREATE TABLE tbRDIS_Server (
    rdis_id   INTEGER PRIMARY KEY AUTOINCREMENT,
    data      DATETIME,
    call_from TEXT COLLATE CI_AS,
    call_to   TEXT COLLATE CI_AS,
    recebida  INTEGER
);
CREATE INDEX ix_tbRDIS_Server_data ON tbRDIS_Server (data);

-- Contacts; chave is the key of the customer (tbClients_Main.chave) they belong to.
CREATE TABLE tbContactos (
    contacto_id INTEGER PRIMARY KEY AUTOINCREMENT,
    nome_union  TEXT COLLATE CI_AS,
    chave       TEXT COLLATE CI_AS
);
CREATE INDEX ix_tbContactos_chave ON tbContactos (chave);

CREATE TABLE tbContactos_Telefones (
    telefone_id INTEGER PRIMARY KEY AUTOINCREMENT,
    contacto_id INTEGER,
    telefone    TEXT COLLATE CI_AS
);
-- The call log matches numbers with blanks trimmed on both sides.
CREATE INDEX ix_tbContactos_Telefones_telefone ON tbContactos_Telefones (ltrim(rtrim(telefone)));
CREATE INDEX ix_tbContactos_Telefones_contacto ON tbContactos_Telefones (contacto_id);

-- Starting statistics until ANALYZE measures real ones: with none, SQLite walks the whole
-- call table in rdis_id order instead of reading one day through the date index.
ANALYZE;
INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES
    ('tbRDIS_Server', 'ix_tbRDIS_Server_data', '1000000 2'),
    ('tbContactos_Telefones', 'ix_tbContactos_Telefones_telefone', '8000 1'),
    ('tbContactos_Telefones', 'ix_tbContactos_Telefones_contacto', '8000 2'),
    ('tbContactos', 'ix_tbContactos_chave', '6000 3');
