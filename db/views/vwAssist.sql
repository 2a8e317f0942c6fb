-- Scalar look-ups instead of joins keep the view a single-table query, which the embedded
-- database can merge into an outer join (the statistics list joins the journal to it).
SELECT a.*,
       (SELECT c.descrit FROM tbClients_Main c WHERE c.cliente_main_id = a.cliente_main_id) COLLATE DATABASE_DEFAULT AS cliente,
       (SELECT u.descrit FROM tbUtilizadores u WHERE u.utilizador_id = a.utilizador_id) COLLATE DATABASE_DEFAULT AS utilizador,
       (SELECT t.descrit FROM tbAssist_Tipos t WHERE t.tipo_id = a.tipo_id) COLLATE DATABASE_DEFAULT AS tipo
FROM tbAssist a;
