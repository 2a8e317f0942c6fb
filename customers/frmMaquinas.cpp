/*
 * Edits one computer row of tbClients, keyed by posto_id. It follows the same steps as the e-mail
 * account window: Load reads the row when Posto_ID is not 0, and OK validates and then saves
 * through saveRecord, inserting a row for Cliente_Main_ID when the key is 0. The host name and the
 * IP are required, and the IP is saved with the surrounding spaces trimmed. After a save, the
 * end-user window's computer list is refilled with this computer selected, and the window closes.
 */
#include "customers/frmMaquinas.h"

#include "customers/CustomerSql.h"
#include "customers/frmUtilizador.h"
#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/services/UiService.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/FieldFocus.h"

#include <QLineEdit>
#include <QPushButton>

namespace orvane {

namespace {

const ProcedureNames proc(QStringLiteral("frmMaquinas"));

} // namespace

frmMaquinas::frmMaquinas(Connection &cnLic, QWidget *owner)
    : RecordWindow(cnLic, owner, QStringLiteral("Computador"))
{
    setObjectName(QStringLiteral("frmMaquinas"));
    FXHost = addTextField("FXHost", QStringLiteral("Nome (Hostname):"));
    FXDescrit = addTextField("FXDescrit", QStringLiteral("Descrição:"));
    FXIP = addTextField("FXIP", QStringLiteral("IP:"));
    FXMAC_Address = addTextField("FXMAC_Address", QStringLiteral("MAC Address:"));
    finishForm();
    for (QLineEdit *edit : {FXHost, FXDescrit, FXIP, FXMAC_Address})
        WatchFieldFocus(edit, FieldText);
    connect(Command2, &QPushButton::clicked, this, &frmMaquinas::Command2_Click);
}

frmMaquinas::~frmMaquinas() = default;

void frmMaquinas::Load()
{
    // A new computer has no row to read; the fields stay empty.
    if (Posto_ID == 0)
        return;
    guarded(proc("Form_Load"), [&] {
        BusyCursor busy;
        Recordset rs = cn().execute(QStringLiteral("SELECT * FROM tbClients WHERE posto_id = ") +
                                    QString::number(Posto_ID));
        // A missing row leaves the fields empty, and the save then finds no row and asks whether
        // to save as new.
        if (!rs.eof()) {
            SetControlValue(FXHost, rs.field(QStringLiteral("host")), FieldText);
            SetControlValue(FXDescrit, rs.field(QStringLiteral("descrit")), FieldText);
            SetControlValue(FXIP, rs.field(QStringLiteral("ip")), FieldText);
            SetControlValue(FXMAC_Address, rs.field(QStringLiteral("mac_address")), FieldText);
        }
        rs.close();
    });
}

void frmMaquinas::Command2_Click()
{
    guarded(proc("Command2_Click"), [&] {
        // A host name of spaces only counts as empty.
        if (FXHost->text().trimmed().isEmpty()) {
            information(QStringLiteral("Tem de indicar o nome (hostname)."));
            focusIfVisible(FXHost);
            return;
        }
        const QString ip = FXIP->text().trimmed();
        if (ip.isEmpty()) {
            information(QStringLiteral("Tem de indicar o IP."));
            focusIfVisible(FXIP);
            return;
        }
        const int key = saveRecord(
            Posto_ID,
            [&](int posto) {
                // A new computer gets its row inserted for the customer first; the UPDATE below
                // fills it.
                if (posto == 0)
                    posto =
                        CustomerSql::insertCustomerRow(cn(), QStringLiteral("tbClients"), Cliente_Main_ID);
                const bool written = updateRow(
                    QStringLiteral("UPDATE tbClients SET descrit = ") +
                    ControlSqlValue(FXDescrit, FieldText) + QStringLiteral(", host = ") +
                    ControlSqlValue(FXHost, FieldText) + QStringLiteral(", ip = ") + SqlValue(ip, SqlText) +
                    QStringLiteral(", mac_address = ") + ControlSqlValue(FXMAC_Address, FieldText) +
                    QStringLiteral(" WHERE posto_id = ") + QString::number(posto));
                // 0 means the row was gone; saveRecord then asks the user.
                return written ? posto : 0;
            },
            QStringLiteral("O computador foi apagado depois de o abrir, noutro posto ou noutra janela.\n\n"
                           "Deseja gravar o que escreveu como um novo computador?"));
        // The user declined to save as new: the window stays open.
        if (key == 0)
            return;
        Posto_ID = key;
        BusyCursor busy;
        // The refilled list selects the saved computer; with no end-user window there is nothing
        // to refill.
        if (MainUtilizador)
            MainUtilizador->refillComputers(Posto_ID);
        busy.release();
        // The cursor is released before close, which may delete a window opened with
        // delete-on-close.
        close();
    });
}

} // namespace orvane
