-- Contact person and telephone, whichever are known; null when neither is.
SELECT c.*,
       CASE WHEN c.contacto_nome IS NULL AND c.telefone IS NULL THEN NULL
            WHEN c.telefone IS NULL THEN N'Contacto: ' + c.contacto_nome
            WHEN c.contacto_nome IS NULL THEN N'Contacto: Tel. ' + c.telefone
            ELSE N'Contacto: ' + c.contacto_nome + N' - Tel. ' + c.telefone END COLLATE DATABASE_DEFAULT AS contacto
FROM tbClients_Main c;
