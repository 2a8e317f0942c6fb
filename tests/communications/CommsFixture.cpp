/*
 * Supplies the shared rows and the reduced request editor that the communications tests start
 * from. The SQL seeds one technician login and two customers with their servers and end users. It
 * adds one tbEmails account and assistance request 1234, the request that reports are sent for.
 * The editor creates each named control as its own child and presets it to an on-site request
 * reported at the same moment as the fixture row.
 */
#include "tests/communications/CommsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace orvane::test {

// The contract start is computed by SQLite when the rows load, one day before the local date.
// Usage figures checked against it therefore depend on the day the test runs.
const char *const kCommsFixtureSql = R"sql(
INSERT INTO tbUsers (username, password, nome, cliente_main_id) VALUES ('rui', 'pw', 'Rui Lopes', NULL);
INSERT INTO tbUsers (username, password, nome, cliente_main_id) VALUES ('farmacia.web', 'Wéb{7}', 'Portal', 1);
INSERT INTO tbClients_Main (cliente_main_id, descrit, descrit_small, contrato, contrato_inicio, contrato_meses,
                            contrato_horas, email)
VALUES (1, 'Farmácia Central, Lda.', 'Farmácia Central', 1, date('now', 'localtime', '-1 day'), 12, 10,
        'geral@farmacia.pt'),
       (2, 'Oficina do Zé', 'Oficina', 0, NULL, NULL, NULL, NULL);
INSERT INTO tbServers (cliente_main_id, nome, windows_domain) VALUES (1, 'NAS', NULL), (1, 'SRV01', 'FARMACIA.Local');
INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit, username, password, messenger_email)
VALUES (1, 1, 'Dona Rosa', 'rosa', 'Pässwörd{1}\', 'rosa@messenger.pt'),
       (2, 1, 'Sr. Alves', 'alves', 'alv3s', NULL),
       (3, 1, 'João Teixeira', 'joao', NULL, NULL),
       (4, 2, 'Mecânico', 'mec', 'm3c', NULL);
INSERT INTO tbEmails (cliente_main_id, utilizador_id, email) VALUES (1, 2, 'alves@farmacia.pt');
INSERT INTO tbAssist (assist_id, cliente_main_id, utilizador_id, date_reported, descrit, tecnico)
VALUES (1234, 1, 1, '2024-03-14 09:05:00', 'Impressora', 'rui');
)sql";

FakeEditor::FakeEditor(MainHost *main) : FakeEditorHost(main)
{
    // Gives each control its member name as object name, so code that finds controls by name
    // reaches them; returns the control so it can be assigned in one line.
    auto make = [this](auto *control, const char *name) {
        control->setObjectName(QLatin1String(name));
        return control;
    };
    FXTipo = make(new QComboBox(this), "FXTipo");
    FXTipo->addItems({QStringLiteral("Assistência Remota"), QStringLiteral("Assistência no Local"),
                      QStringLiteral("Máquina Presente"), QStringLiteral("Pedido da Internet"),
                      QStringLiteral("Assistência ao Software")});
    // Index 1 selects on-site assistance, the type that adds neither a suffix nor an RMA banner;
    // tests that need another type change it.
    FXTipo->setCurrentIndex(1);
    FXDate_Reported = make(new QDateTimeEdit(this), "FXDate_Reported");
    FXDate_Reported->setDateTime(QDateTime(QDate(2024, 3, 14), QTime(9, 5)));
    FXDescrit = make(new QPlainTextEdit(this), "FXDescrit");
    FXDescrit_Closed = make(new QPlainTextEdit(this), "FXDescrit_Closed");
    // The duration starts as the text 0, not empty.
    FXDuracao = make(new QLineEdit(QStringLiteral("0"), this), "FXDuracao");
    FXTecnico = make(new QComboBox(this), "FXTecnico");
    FXTecnico->setEditable(true);
    FXTerceiros = make(new QCheckBox(this), "FXTerceiros");
    FXGarantia = make(new QCheckBox(this), "FXGarantia");
}

} // namespace orvane::test
