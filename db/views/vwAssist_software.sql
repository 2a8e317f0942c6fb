SELECT a.*,
       (SELECT c.descrit FROM tbClients_Main c WHERE c.cliente_main_id = a.cliente_main_id) COLLATE DATABASE_DEFAULT AS cliente,
       (SELECT u.descrit FROM tbUtilizadores u WHERE u.utilizador_id = a.utilizador_id) COLLATE DATABASE_DEFAULT AS utilizador,
       (SELECT t.descrit FROM tbAssist_Tipos t WHERE t.tipo_id = a.tipo_id) COLLATE DATABASE_DEFAULT AS tipo,
       {data_limite a} AS data_limite,
       {atrazo a} AS atrazo,
       -- closed, counter running or paused, third party, scheduled, late, waiting
       CASE WHEN a.closed <> 0 THEN N'Concluído'
            WHEN a.activo <> 0 AND a.activo_data_inicio IS NOT NULL THEN N'Em curso'
            WHEN a.activo <> 0 THEN N'Em pausa'
            WHEN a.terceiros <> 0 THEN N'Pendente em terceiros'
            WHEN a.date_agendado > GETDATE() THEN N'Agendado'
            WHEN {data_limite a} < GETDATE() THEN N'Em atraso'
            ELSE N'Pendente' END COLLATE DATABASE_DEFAULT AS status,
       -- C for closed, else P + priority (no priority counts as the lowest, P1)
       CASE WHEN a.closed <> 0 THEN 'C'
            WHEN a.prioridade_id = 3 THEN 'P3'
            WHEN a.prioridade_id = 2 THEN 'P2'
            ELSE 'P1' END COLLATE DATABASE_DEFAULT AS icon
FROM tbAssist a;
