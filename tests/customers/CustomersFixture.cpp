/*
 * Provides the shared SQL that seeds the customers tests and a helper that flattens a combo box
 * into comparable strings. The SQL fills customers, events, end users, computers and mail accounts
 * with a mix of full and null columns, and adds triggers that let a test force a failed write.
 */
#include "tests/customers/CustomersFixture.h"

#include <QComboBox>

namespace orvane::test {

const char *const kCustomersFixtureSql = R"sql(
INSERT INTO tbClients_Main (cliente_main_id, descrit, descrit_small) VALUES (1, 'Farmácia Central, Lda.', 'Farmácia'),
       (2, 'Oficina do Zé', 'Oficina');
INSERT INTO tbUtilizadores_Accoes (accao_id, descrit) VALUES (1, 'Telefonar'), (2, 'Actualizar antivírus'),
       (3, 'Visitar');
INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit, username, password, messenger_email,
                            messenger_password, folder_profile, folder_personal, accao_id, desactivado)
VALUES (1, 1, 'Dona Rosa', 'rosa', 'r0sa', 'rosa@msn.pt', 'msnpw', '210000001', '910000001', 2, 1),
       (2, 1, 'Sr. Alves', 'alves', NULL, NULL, NULL, NULL, NULL, NULL, 0),
       (3, 2, 'Mecânico', 'mec', NULL, NULL, NULL, NULL, NULL, NULL, 0);
INSERT INTO tbClients (posto_id, cliente_main_id, utilizador_id, host, descrit, ip, mac_address)
VALUES (10, 1, 1, 'PC-ROSA', 'Balcão', '10.0.0.5', '00:11:22:33:44:55'),
       (11, 1, NULL, 'PC-CAIXA', NULL, NULL, NULL),
       (12, 1, NULL, NULL, NULL, NULL, NULL),
       (13, 2, 3, 'OFICINA-PC', NULL, '192.168.1.2', NULL);
INSERT INTO tbEmails (email_id, cliente_main_id, utilizador_id, nome, email, account, password, pop, smtp)
VALUES (20, 1, 1, 'Rosa', 'rosa@farmacia.pt', 'rosa', 'mailpw', 'pop.farmacia.pt', 'smtp.farmacia.pt'),
       (21, 1, NULL, 'Geral', 'geral@farmacia.pt', NULL, NULL, NULL, NULL),
       (22, 2, 3, 'Oficina', 'oficina@ze.pt', NULL, NULL, NULL, NULL);
CREATE TRIGGER tbUtilizadores_falha BEFORE UPDATE ON tbUtilizadores WHEN NEW.descrit = 'FALHA'
BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;
CREATE TRIGGER tbClients_falha BEFORE UPDATE ON tbClients WHEN NEW.host = 'FALHA'
BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;
CREATE TRIGGER tbEmails_falha BEFORE UPDATE ON tbEmails WHEN NEW.nome = 'FALHA'
BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;
)sql";

// Gives the item data, '=', then the text, so an item with data 10 and text PC-ROSA becomes
// 10=PC-ROSA.
QStringList entries(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemData(i).toString() + QLatin1Char('=') + combo->itemText(i);
    return out;
}

} // namespace orvane::test
