-- Period k starts k * contrato_meses months after contrato_inicio (DATEADD puts a day the
-- month lacks on its last day). p0.n0: whole periods from the contract start to this
-- month, in months; p1.n: the period holding today (one back when n0's start lies ahead).
SELECT p1.cliente_main_id, p1.descrit, p1.email,
       -- null without a running contract
       CASE WHEN p1.n >= 0 THEN DATEADD(month, p1.n, p1.inicio) END AS data_renova,
       -- null in the first period
       CASE WHEN p1.n >= p1.meses THEN DATEADD(month, p1.n - p1.meses, p1.inicio) END AS data_renova_last,
       CASE WHEN p1.n >= 0 THEN DATEADD(month, p1.n + p1.meses, p1.inicio) END AS data_renova_next,
       -- contracted hours per period
       CASE WHEN p1.n >= 0 THEN p1.horas END AS limite_mensal
FROM (SELECT p0.cliente_main_id, p0.descrit, p0.email, p0.inicio, p0.meses, p0.horas,
             CASE WHEN DATEADD(month, p0.n0, p0.inicio) > GETDATE() THEN p0.n0 - p0.meses ELSE p0.n0 END AS n
      FROM (SELECT c.cliente_main_id, c.descrit, c.email, c.contrato_meses AS meses, c.contrato_horas AS horas,
                   CAST(CAST(c.contrato_inicio AS DATE) AS DATETIME) AS inicio,
                   CASE WHEN c.contrato <> 0 AND c.contrato_inicio IS NOT NULL AND c.contrato_meses > 0
                        THEN DATEDIFF(month, c.contrato_inicio, GETDATE()) / c.contrato_meses * c.contrato_meses
                   END AS n0
            FROM tbClients_Main c) p0) p1;
