-- Nextrel: the calls logged by the ISDN call server and the contacts that identify callers.

-- One row per call; rdis_id grows with each call.
CREATE TABLE tbRDIS_Server (
    rdis_id   INT IDENTITY(1,1) PRIMARY KEY,
    data      DATETIME,
    call_from NVARCHAR(50),
    call_to   NVARCHAR(50),
    recebida  INT
);
CREATE INDEX ix_tbRDIS_Server_data ON tbRDIS_Server (data);

-- Contacts; chave is the key of the customer (tbClients_Main.chave) they belong to.
CREATE TABLE tbContactos (
    contacto_id INT IDENTITY(1,1) PRIMARY KEY,
    nome_union  NVARCHAR(255),
    chave       NVARCHAR(50)
);
CREATE INDEX ix_tbContactos_chave ON tbContactos (chave);

CREATE TABLE tbContactos_Telefones (
    telefone_id INT IDENTITY(1,1) PRIMARY KEY,
    contacto_id INT,
    telefone    NVARCHAR(50)
);
CREATE INDEX ix_tbContactos_Telefones_telefone ON tbContactos_Telefones (telefone);
CREATE INDEX ix_tbContactos_Telefones_contacto ON tbContactos_Telefones (contacto_id);
GO
