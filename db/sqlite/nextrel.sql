-- Nextrel: the calls logged by the ISDN call server and the contacts that identify callers.
-- Dates are text 'yyyy-MM-dd HH:mm:ss' (local time); flags are integers.

PRAGMA journal_mode = WAL;

-- One row per call; rdis_id grows with each call.
CREATE TABLE tbRDIS_Server (
    rdis_id   INTEGER PRIMARY KEY AUTOINCREMENT,
    data      TEXT,
    call_from TEXT,
    call_to   TEXT,
    recebida  INTEGER
);
CREATE INDEX ix_tbRDIS_Server_data ON tbRDIS_Server (data);

-- Contacts; chave is the key of the customer (tbClients_Main.chave) they belong to.
CREATE TABLE tbContactos (
    contacto_id INTEGER PRIMARY KEY AUTOINCREMENT,
    nome_union  TEXT,
    chave       TEXT
);
CREATE INDEX ix_tbContactos_chave ON tbContactos (chave);

CREATE TABLE tbContactos_Telefones (
    telefone_id INTEGER PRIMARY KEY AUTOINCREMENT,
    contacto_id INTEGER,
    telefone    TEXT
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
