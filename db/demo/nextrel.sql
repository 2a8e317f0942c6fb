-- Demo data for Nextrel: contacts of the demo customers (chave = tbClients_Main.chave)
-- and today's calls, spread between midnight and the load time.
CREATE TEMP TABLE d AS
SELECT julianday('now', 'localtime', 'start of day') AS hoje, julianday('now', 'localtime') AS agora;

INSERT INTO tbContactos (contacto_id, nome_union, chave) VALUES
    (1, 'Marta Sousa (Farmácia Central)', 'FCB001'),
    (2, 'Carlos Mendes (Farmácia Central)', 'FCB001'),
    (3, 'Paulo Ribeiro (Construções Ribeiro)', 'CRF002'),
    (4, 'Fernanda Lopes (Construções Ribeiro)', 'CRF002'),
    (5, 'Sofia Almeida (Clínica Sorriso)', 'CDS003'),
    (6, 'Luís Matos (Matos Pereira)', 'AMP004'),
    (7, 'Fornecedor Infotel (sem contrato)', 'XXX999');

-- The Ribeiro switchboard number belongs to two contacts; Marta's mobile is stored
-- with blanks around it.
INSERT INTO tbContactos_Telefones (contacto_id, telefone) VALUES
    (1, '253123456'),
    (1, ' 912345678 '),
    (2, '253123451'),
    (3, '252400800'),
    (4, '252400800'),
    (4, '252400802'),
    (5, '253987654'),
    (6, '222111000'),
    (7, '210000999');

INSERT INTO tbRDIS_Server (data, call_from, call_to, recebida)
SELECT datetime(d.hoje + 0.10 * (d.agora - d.hoje)), '253123456', '253000100', 1 FROM d
UNION ALL SELECT datetime(d.hoje + 0.20 * (d.agora - d.hoje)), '912345678', '253000100', 1 FROM d
UNION ALL SELECT datetime(d.hoje + 0.30 * (d.agora - d.hoje)), '252400800', '253000100', 0 FROM d
UNION ALL SELECT datetime(d.hoje + 0.40 * (d.agora - d.hoje)), '968000111', '253000100', NULL FROM d
UNION ALL SELECT datetime(d.hoje + 0.50 * (d.agora - d.hoje)), ' 253987654', '253000101', 1 FROM d
UNION ALL SELECT datetime(d.hoje + 0.60 * (d.agora - d.hoje)), '210000999', '253000100', NULL FROM d
UNION ALL SELECT datetime(d.hoje + 0.70 * (d.agora - d.hoje)), '222111000', '253000101', 0 FROM d
UNION ALL SELECT datetime(d.hoje + 0.80 * (d.agora - d.hoje)), '707200300', '253000100', NULL FROM d
UNION ALL SELECT datetime(d.hoje + 0.90 * (d.agora - d.hoje)), '253123451', '253000100', NULL FROM d
-- Yesterday's calls, outside today's default range.
UNION ALL SELECT datetime(d.hoje - 1 + 15/24.0), '252400802', '253000100', 1 FROM d
UNION ALL SELECT datetime(d.hoje - 1 + 17/24.0), '933444555', '253000100', NULL FROM d;

DROP TABLE d;
