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
