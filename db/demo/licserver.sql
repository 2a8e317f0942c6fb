-- Demo data for Licserver. Dates are computed at load time relative to now:
-- d.hoje is the start of today and d.agora the current time, both as Julian days,
-- so datetime(d.hoje - 3 + 10/24.0) is three days ago at 10:00 and
-- datetime(d.hoje + 0.5 * (d.agora - d.hoje)) lies earlier today.
CREATE TEMP TABLE d AS
SELECT julianday('now', 'localtime', 'start of day') AS hoje, julianday('now', 'localtime') AS agora;

-- Technicians (the demo technician's password is set by the loader) and customers'
-- logins to the support web site.
INSERT INTO tbUsers (user_id, username, password, nome, cliente_main_id) VALUES
    (1, 'tecnico', NULL, 'Técnico de Demonstração', 0),
    (2, 'ana.silva', NULL, 'Ana Silva', 0),
    (3, 'rui.costa', NULL, 'Rui Costa', NULL),
    (4, 'joao.santos', NULL, 'João Santos', 0),
    (5, 'farmacia.central', 'Fc-2024!web', 'Farmácia Central (web)', 1),
    (6, 'ribeiro.filhos', 'Rb#77web', 'Construções Ribeiro (web)', 2);

-- Customers: 1 is over 95 % of its monthly hours; 2 runs quarterly periods and has a
-- request closed in the previous one; 3 is in its first yearly period; 4 and 5 have
-- no contract.
INSERT INTO tbClients_Main (cliente_main_id, descrit, descrit_small, chave, contrato, prazo_resposta,
                            contrato_inicio, contrato_meses, contrato_horas, contacto_nome, telefone, email)
SELECT 1, 'Farmácia Central de Braga, Lda.', 'Farmacia Central', 'FCB001', 1, 8,
       date('now', 'localtime', '-10 days', '-12 months') || ' 00:00:00', 1, 10,
       'Dra. Marta Sousa', '253 123 456', 'geral@farmaciacentral.pt' FROM d
UNION ALL
SELECT 2, 'Construções Ribeiro & Filhos, S.A.', 'Construcoes Ribeiro', 'CRF002', 1, 4,
       date('now', 'localtime', '-20 days', '-24 months') || ' 00:00:00', 3, 30,
       'Eng. Paulo Ribeiro', '252 400 800', 'informatica@ribeiro-filhos.pt' FROM d
UNION ALL
SELECT 3, 'Clínica Dentária Sorriso', 'Clinica Sorriso', 'CDS003', 1, 24,
       date('now', 'localtime', '-100 days') || ' 00:00:00', 12, 100,
       'Sofia Almeida', '253 987 654', 'recepcao@clinicasorriso.pt' FROM d
UNION ALL
SELECT 4, 'Matos Pereira & Associados - Advogados', 'Matos Pereira', 'AMP004', 0, 48,
       NULL, NULL, NULL, 'Dr. Luís Matos', NULL, 'secretaria@matospereira.pt' FROM d
UNION ALL
SELECT 5, 'Padaria Pão Quente', 'Pao Quente', 'PPQ005', 0, NULL,
       NULL, NULL, NULL, NULL, NULL, NULL FROM d;

INSERT INTO tbServers (cliente_main_id, nome, windows_domain, administrator_account, administrator_password) VALUES
    (1, 'SRV-FCB01', 'farmaciacentral.local', 'Administrator', 'Fc#Adm2024'),
    (2, 'SRV-RIBEIRO', 'ribeiro.lan', 'Administrador', NULL),
    (3, 'SRV-CLINICA', NULL, 'Administrator', 'Sorriso!2023');

INSERT INTO tbUtilizadores_Accoes (accao_id, descrit) VALUES
    (1, 'Nenhum'),
    (2, 'Telefonar ao utilizador'),
    (3, 'Visita agendada'),
    (4, 'Enviar relatório mensal'),
    (5, 'Formação em Office');

INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit, username, password, messenger_email,
                            messenger_password, folder_profile, folder_personal, accao_id, desactivado) VALUES
    (1, 1, 'Marta Sousa', 'msousa', 'Marta.2024', 'marta.sousa@hotmail.com', NULL, '253 123 450', '912 345 678', 1, 0),
    (2, 1, 'Carlos Mendes', 'cmendes', 'Cm#1975', NULL, NULL, '253 123 451', NULL, 2, 0),
    (3, 1, 'Inês Rocha', 'irocha', NULL, 'ines.rocha@gmail.com', NULL, NULL, '936 555 010', 1, 0),
    (4, 2, 'Paulo Ribeiro', 'pribeiro', 'Ribeiro!88', NULL, NULL, '252 400 801', '917 000 111', 3, 0),
    (5, 2, 'Fernanda Lopes', 'flopes', 'Fl2023', NULL, NULL, '252 400 802', NULL, 1, 0),
    (6, 2, 'Miguel Teixeira', 'mteixeira', 'Mt.Obra7', NULL, NULL, NULL, '965 222 333', 1, 1),
    (7, 3, 'Sofia Almeida', 'salmeida', 'Sorriso.01', NULL, NULL, '253 987 650', NULL, 4, 0),
    (8, 3, 'Dr. Ricardo Nunes', 'rnunes', 'Rn-dent', NULL, NULL, NULL, '939 876 543', 5, 0),
    (9, 4, 'Luís Matos', 'lmatos', 'Lex2020', NULL, NULL, '222 111 000', NULL, 1, 0),
    (10, 4, 'Teresa Pereira', 'tpereira', 'Tp#adv', NULL, NULL, '222 111 001', NULL, 1, 0),
    (11, 5, 'António Ferreira', 'aferreira', NULL, NULL, NULL, NULL, '918 444 555', 1, 0);

-- Computers: Inês has a host without an IP, Paulo has two computers, Ricardo none.
INSERT INTO tbClients (posto_id, cliente_main_id, utilizador_id, host, descrit, ip, mac_address) VALUES
    (1, 1, 1, 'FCB-BALCAO1', 'Posto do balcão 1', '192.168.10.21', '00:1A:2B:3C:4D:01'),
    (2, 1, 2, 'FCB-GERENCIA', 'Posto da gerência', '192.168.10.22', '00:1A:2B:3C:4D:02'),
    (3, 1, 3, 'FCB-BALCAO2', 'Posto do balcão 2', NULL, NULL),
    (4, 2, 4, 'RIB-ENG01', 'Portátil de obra', '10.0.0.31', NULL),
    (5, 2, 4, 'RIB-ENG02', 'Secretária do escritório', '10.0.0.32', NULL),
    (6, 2, 5, 'RIB-CONTAB', 'Contabilidade', '10.0.0.40', NULL),
    (7, 3, 7, 'CLINICA-REC', 'Recepção', '192.168.1.10', NULL),
    (8, 4, 9, 'MP-LMATOS', 'Gabinete Dr. Matos', '192.168.0.5', NULL),
    (9, 4, 10, 'MP-SECRET', 'Secretaria', '192.168.0.6', NULL),
    (10, 5, NULL, 'PADARIA-PC', 'Computador da loja', '192.168.1.2', NULL),
    (11, 1, NULL, 'FCB-STOCK', 'Armazém (sem utilizador)', '192.168.10.30', NULL);

-- E-mail accounts: Marta (1) has none here but a messenger address; Luís shares his
-- with the customer's general address.
INSERT INTO tbEmails (email_id, cliente_main_id, utilizador_id, nome, email, account, password, pop, smtp) VALUES
    (1, 1, 2, 'Carlos Mendes', 'carlos.mendes@farmaciacentral.pt', 'carlos.mendes@farmaciacentral.pt', 'Cm-mail', 'pop.farmaciacentral.pt', 'smtp.farmaciacentral.pt'),
    (2, 1, 3, 'Inês Rocha', 'ines.rocha@farmaciacentral.pt', 'ines.rocha@farmaciacentral.pt', NULL, 'pop.farmaciacentral.pt', 'smtp.farmaciacentral.pt'),
    (3, 2, 4, 'Paulo Ribeiro', 'paulo.ribeiro@ribeiro-filhos.pt', 'pribeiro', 'Pr.mail', 'mail.ribeiro-filhos.pt', 'mail.ribeiro-filhos.pt'),
    (4, 2, 5, 'Fernanda Lopes', 'fernanda.lopes@ribeiro-filhos.pt', 'flopes', NULL, 'mail.ribeiro-filhos.pt', NULL),
    (5, 3, 7, 'Sofia Almeida', 'sofia@clinicasorriso.pt', 'sofia', 'S0fia', 'pop.clinicasorriso.pt', 'smtp.clinicasorriso.pt'),
    (6, 4, 9, 'Luís Matos', 'secretaria@matospereira.pt', 'secretaria', NULL, NULL, NULL),
    (7, 4, NULL, 'Geral', 'geral@matospereira.pt', 'geral', NULL, NULL, NULL);

-- Request types, each offered for one or more kinds of request.
INSERT INTO tbAssist_Tipos (tipo_id, descrit, normal, remote, presente, internet, software) VALUES
    (1, 'Configuração de rede', 1, 1, 0, 0, 0),
    (2, 'Instalação de impressora', 1, 1, 0, 1, 0),
    (3, 'Vírus e software malicioso', 1, 1, 1, 0, 0),
    (4, 'Reparação de hardware', 1, 0, 1, 0, 0),
    (5, 'Cópias de segurança', 1, 1, 0, 0, 0),
    (6, 'Correio electrónico', 1, 1, 0, 1, 0),
    (7, 'Pedido de orçamento', 0, 0, 0, 1, 0),
    (8, 'Suporte ao programa de facturação', 0, 1, 0, 1, 1),
    (9, 'Actualização de software', 0, 0, 0, 0, 1),
    (10, 'Formação', 1, 0, 0, 0, 1);

INSERT INTO tbAssist_Problems (descrit) VALUES
    ('A impressora de rede está muito lenta a imprimir'),
    ('Lenta a resposta do programa quando se envia para a impressora'),
    ('Não consegue aceder ao correio electrónico'),
    ('O computador não arranca'),
    ('Mensagem de vírus detectado'),
    ('Sem acesso à internet'),
    ('Esqueceu-se da palavra-passe'),
    ('Cópia de segurança falhou durante a noite'),
    ('O programa de facturação dá erro ao emitir facturas'),
    ('Ecrã azul ao iniciar o Windows');

INSERT INTO tbAssist_Solves (descrit) VALUES
    ('Reinstalado o controlador da impressora'),
    ('Reposta a palavra-passe e pedida a alteração no próximo início de sessão'),
    ('Removido o vírus e actualizado o antivírus'),
    ('Substituída a fonte de alimentação'),
    ('Reconfigurada a conta de correio'),
    ('Reiniciado o router e confirmada a ligação'),
    ('Corrigida a tarefa agendada da cópia de segurança'),
    ('Aplicada a actualização do programa de facturação');

-- Requests. Kind flags: remote, internet, presente, software (all 0 = on site).
INSERT INTO tbAssist (assist_id, cliente_main_id, tipo_id, utilizador_id, prioridade_id, date_reported, date_agendado,
                      date_for_close, date_closed, date_created, descrit, descrit_closed, tecnico, duracao, closed,
                      terceiros, garantia, sucess, remote, internet, presente, software, activo, activo_data_inicio,
                      activo_user, email_intro, email_close, extra_id, extra_utilizador_id, extra_closed)
-- Pending, urgent, late, remote, counter running for the demo technician.
SELECT 1, 1, 3, 1, 3, datetime(d.hoje - 2 + 9.5/24), NULL, datetime(d.hoje - 2 + 17.5/24), NULL,
       datetime(d.hoje - 2 + 9.5/24), 'Mensagem de vírus detectado ao abrir anexos do correio', NULL, 'tecnico', 195, 0,
       0, 0, 1, 1, 0, 0, 0, 1, datetime(d.agora - 25/1440.0), 'tecnico', 1, 0, NULL, NULL, NULL FROM d
-- Pending on site, medium priority, over the hour limit and not yet justified.
UNION ALL SELECT 2, 1, 4, 2, 2, datetime(d.hoje - 1 + 11/24.0), NULL, datetime(d.hoje - 1 + 19/24.0), NULL,
       datetime(d.hoje - 1 + 11/24.0), 'O computador da gerência não arranca', NULL, 'ana.silva', 120, 0,
       0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL FROM d
-- Pending from the internet, low priority, justified with option 2.
UNION ALL SELECT 3, 1, 2, 3, 1, datetime(d.hoje + 0.3 * (d.agora - d.hoje)), NULL, datetime(d.hoje + 1 + 8/24.0), NULL,
       datetime(d.hoje + 0.3 * (d.agora - d.hoje)), 'Instalar a nova impressora de etiquetas', NULL, 'tecnico', 45, 0,
       0, 0, 1, 0, 1, 0, 0, 1, NULL, 'tecnico', 1, 0, 2, 1, 1 FROM d
-- Pending with a third party (supplier), no priority chosen.
UNION ALL SELECT 4, 2, 1, 4, NULL, datetime(d.hoje - 16 + 10/24.0), NULL, datetime(d.hoje - 16 + 14/24.0), NULL,
       datetime(d.hoje - 16 + 10/24.0), 'Sem acesso à internet na obra de Guimarães', 'Aguarda intervenção do operador de telecomunicações.', 'rui.costa', 1050, 0,
       1, 0, 1, 1, 0, 0, 0, 0, NULL, NULL, 1, 0, NULL, NULL, NULL FROM d
-- Scheduled for tomorrow and in three days.
UNION ALL SELECT 5, 2, 5, 5, 2, datetime(d.hoje - 1 + 15/24.0), datetime(d.hoje + 1 + 10/24.0), datetime(d.hoje + 1 + 14/24.0), NULL,
       datetime(d.hoje - 1 + 15/24.0), 'Cópia de segurança falhou durante a noite', NULL, 'tecnico', 0, 0,
       0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL FROM d
UNION ALL SELECT 6, 3, 10, 7, 1, datetime(d.hoje - 3 + 16/24.0), datetime(d.hoje + 3 + 9/24.0), datetime(d.hoje + 3 + 18/24.0), NULL,
       datetime(d.hoje - 3 + 16/24.0), 'Formação da recepção no novo programa de marcações', NULL, 'joao.santos', 40, 0,
       0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, 1, 0, NULL, NULL, NULL FROM d
-- Planned preventive maintenance, reported for next week (counted under scheduled).
UNION ALL SELECT 7, 4, 5, 9, 1, datetime(d.hoje + 7 + 9/24.0), datetime(d.hoje + 7 + 9/24.0), datetime(d.hoje + 9 + 9/24.0), NULL,
       datetime(d.agora), 'Manutenção preventiva trimestral dos postos', NULL, 'tecnico', 0, 0,
       0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL FROM d
-- Software support, two of them; one paused counter.
UNION ALL SELECT 8, 2, 8, 5, 3, datetime(d.hoje - 1 + 9/24.0), NULL, datetime(d.hoje - 1 + 13/24.0), NULL,
       datetime(d.hoje - 1 + 9/24.0), 'O programa de facturação dá erro ao emitir facturas', NULL, 'tecnico', 55, 0,
       0, 0, 1, 0, 0, 0, 1, 1, NULL, 'tecnico', 1, 0, NULL, NULL, NULL FROM d
UNION ALL SELECT 9, 3, 9, 8, 1, datetime(d.hoje - 4 + 12/24.0), NULL, datetime(d.hoje + 20 + 12/24.0), NULL,
       datetime(d.hoje - 4 + 12/24.0), 'Actualizar o programa de imagiologia para a versão 5', NULL, 'ana.silva', 20, 0,
       1, 0, 1, 0, 0, 0, 1, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL FROM d
-- Machines in the workshop; one also waits for a part from the supplier.
UNION ALL SELECT 10, 4, 4, 10, 2, datetime(d.hoje - 6 + 10/24.0), NULL, datetime(d.hoje - 4 + 10/24.0), NULL,
       datetime(d.hoje - 6 + 10/24.0), 'Ecrã azul ao iniciar o Windows', 'Disco com sectores danificados; encomendado disco novo.', 'joao.santos', 125, 0,
       1, 1, 1, 0, 0, 1, 0, NULL, NULL, NULL, 1, 0, NULL, NULL, NULL FROM d
UNION ALL SELECT 11, 5, 3, 11, 3, datetime(d.hoje + 0.2 * (d.agora - d.hoje)), NULL, datetime(d.hoje + 0.2 * (d.agora - d.hoje) + 2), NULL,
       datetime(d.hoje + 0.2 * (d.agora - d.hoje)), 'Computador da loja com vírus, trazido pelo cliente', NULL, 'ana.silva', 0, 0,
       0, 0, 1, 0, 0, 1, 0, 1, datetime(d.agora - 70/1440.0), 'ana.silva', 0, 0, NULL, NULL, NULL FROM d
-- Closed requests; 12 was closed in customer 2's previous contract period.
UNION ALL SELECT 12, 2, 6, 4, 2, datetime(d.hoje - 45 + 9/24.0), NULL, datetime(d.hoje - 45 + 13/24.0), datetime(d.hoje - 40 + 17/24.0),
       datetime(d.hoje - 45 + 9/24.0), 'Não consegue aceder ao correio electrónico', 'Reconfigurada a conta de correio no portátil.', 'rui.costa', 240, 1,
       0, 0, 1, 1, 0, 0, 0, 0, NULL, NULL, 1, 1, NULL, NULL, NULL FROM d
UNION ALL SELECT 13, 1, 7, 1, 1, datetime(d.hoje - 8 + 10/24.0), NULL, datetime(d.hoje - 8 + 18/24.0), datetime(d.hoje - 7 + 12/24.0),
       datetime(d.hoje - 8 + 10/24.0), 'Pedido de orçamento para dois postos novos', 'Enviado orçamento por email.', 'tecnico', 15, 1,
       0, 0, 1, 0, 1, 0, 0, 0, NULL, NULL, 1, 0, NULL, NULL, NULL FROM d
UNION ALL SELECT 14, 3, 1, 7, 2, datetime(d.hoje - 20 + 9/24.0), NULL, datetime(d.hoje - 19 + 9/24.0), datetime(d.hoje - 18 + 16/24.0),
       datetime(d.hoje - 20 + 9/24.0), 'Sem acesso à internet', 'Reiniciado o router e confirmada a ligação.', 'ana.silva', 60, 1,
       0, 1, 1, 0, 0, 0, 0, 0, NULL, NULL, 1, 1, NULL, NULL, NULL FROM d
UNION ALL SELECT 15, 1, 5, 2, 3, datetime(d.hoje - 9 + 8/24.0), NULL, datetime(d.hoje - 9 + 16/24.0), datetime(d.hoje - 2 + 11/24.0),
       datetime(d.hoje - 9 + 8/24.0), 'Recuperar ficheiros apagados do servidor', 'Recuperados a partir da cópia de segurança de sexta-feira.', 'tecnico', 210, 1,
       0, 0, 1, 1, 0, 0, 0, 0, NULL, NULL, 1, 0, 3, 2, 1 FROM d
-- Closed in customer 1's previous period (12 h, over that period's 10 h).
UNION ALL SELECT 16, 1, 8, 2, 2, datetime(d.hoje - 25 + 9/24.0), NULL, datetime(d.hoje - 25 + 17/24.0), datetime(d.hoje - 24 + 18/24.0),
       datetime(d.hoje - 25 + 9/24.0), 'Migração do programa de facturação para o novo servidor', 'Migrados os dados e testada a emissão de facturas.', 'ana.silva', 720, 1,
       0, 0, 1, 0, 0, 0, 1, 0, NULL, NULL, 1, 1, NULL, NULL, NULL FROM d;

-- Work-time journal; each request's duracao is the sum of its rows. Customer 1: 9.75 h
-- in the current period (over 95 % of 10 h) and 12 h in the previous one, with a
-- correction of -30; today's bookings for the statistics.
INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao)
SELECT 1, datetime(d.hoje - 2 + 12/24.0), 'tecnico', 90 FROM d
UNION ALL SELECT 1, datetime(d.hoje - 1 + 10/24.0), 'tecnico', 105 FROM d
UNION ALL SELECT 2, datetime(d.hoje - 1 + 16/24.0), 'ana.silva', 120 FROM d
UNION ALL SELECT 3, datetime(d.hoje + 0.4 * (d.agora - d.hoje)), 'tecnico', 45 FROM d
UNION ALL SELECT 13, datetime(d.hoje - 7 + 12/24.0), 'tecnico', 15 FROM d
UNION ALL SELECT 15, datetime(d.hoje - 9 + 12/24.0), 'tecnico', 120 FROM d
UNION ALL SELECT 15, datetime(d.hoje - 3 + 11/24.0), 'tecnico', 120 FROM d
UNION ALL SELECT 15, datetime(d.hoje - 2 + 11/24.0), 'tecnico', -30 FROM d
UNION ALL SELECT 16, datetime(d.hoje - 25 + 11/24.0), 'ana.silva', 420 FROM d
UNION ALL SELECT 16, datetime(d.hoje - 24 + 15/24.0), 'ana.silva', 300 FROM d
-- Customer 2: previous quarter and this one (60 % of 30 h).
UNION ALL SELECT 12, datetime(d.hoje - 44 + 12/24.0), 'rui.costa', 180 FROM d
UNION ALL SELECT 12, datetime(d.hoje - 40 + 16/24.0), 'rui.costa', 60 FROM d
UNION ALL SELECT 4, datetime(d.hoje - 5 + 12/24.0), 'rui.costa', 60 FROM d
UNION ALL SELECT 8, datetime(d.hoje - 1 + 11/24.0), 'tecnico', 30 FROM d
UNION ALL SELECT 8, datetime(d.hoje + 0.6 * (d.agora - d.hoje)), 'tecnico', 25 FROM d
UNION ALL SELECT 4, datetime(d.hoje - 15 + 9/24.0), 'rui.costa', 990 FROM d
-- Customers 3 and 4.
UNION ALL SELECT 14, datetime(d.hoje - 18 + 15/24.0), 'ana.silva', 60 FROM d
UNION ALL SELECT 10, datetime(d.hoje - 6 + 15/24.0), 'joao.santos', 90 FROM d
UNION ALL SELECT 10, datetime(d.hoje + 0.7 * (d.agora - d.hoje)), 'tecnico', 35 FROM d
UNION ALL SELECT 6, datetime(d.hoje + 0.8 * (d.agora - d.hoje)), 'joao.santos', 40 FROM d
-- Today, without a technician (booked from a workstation with no user name).
UNION ALL SELECT 9, datetime(d.hoje + 0.5 * (d.agora - d.hoje)), NULL, 20 FROM d;

DROP TABLE d;
