#include "requests/RequestEditorLists.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/ListFill.h"
#include "requests/RequestEditorForm.h"
#include "requests/RequestStore.h"

#include <QComboBox>

namespace orvane {

namespace {

const ProcedureNames proc(QStringLiteral("frmPedido"));

// ControlFill adds to a cleared list and Qt then selects the first entry; the lists
// start with no selection.
void refill(QComboBox *combo, const QString &sql, const QString &idColumn, Connection &cn)
{
    ControlFill(combo, sql, QStringLiteral("descrit"), idColumn, cn, true);
    combo->setCurrentIndex(-1);
}

void reselect(QComboBox *combo, const QVariant &id)
{
    if (id.isValid() && !id.isNull())
        SetControlValue(combo, id, FieldNumber2);
}

} // namespace

RequestEditorLists::RequestEditorLists(RequestEditorForm &form, std::function<Connection &()> cn)
    : m_f(form), m_cn(std::move(cn))
{
}

void RequestEditorLists::customers()
{
    QComboBox *box = m_f.FXCliente_Main_ID;
    guarded(proc("FXCliente_Main_ID_GotFocus", true), [&] {
        // One entry is the request's own customer as loaded, not yet the whole list.
        if (box->count() > 1)
            return;
        const QVariant id = box->count() == 1 ? box->currentData() : QVariant();
        refill(box, RequestStore::customersSql(), QStringLiteral("cliente_main_id"), m_cn());
        reselect(box, id);
    });
    SetComboDropDown(box, 25, 1.0);
}

void RequestEditorLists::users()
{
    QComboBox *box = m_f.FXUtilizador_ID;
    guarded(proc("FXUtilizador_ID_GotFocus", true), [&] {
        if (m_f.FXCliente_Main_ID->currentIndex() < 0 || box->count() > 1)
            return;
        const QVariant id = box->currentData();
        refill(box, RequestStore::usersSql(ControlSqlValue(m_f.FXCliente_Main_ID, FieldNumber2)),
               QStringLiteral("utilizador_id"), m_cn());
        reselect(box, id);
    });
    SetComboDropDown(box, 25, 1.0);
}

void RequestEditorLists::types()
{
    QComboBox *box = m_f.FXTipo_ID;
    guarded(proc("FXTipo_ID_GotFocus", true), [&] {
        // Always again: the types follow the kind of request, which may have changed.
        const QVariant id = box->currentData();
        refill(box, RequestStore::typesSql(m_f.FXTipo->currentIndex()), QStringLiteral("tipo_id"), m_cn());
        if (id.toInt() != 0)
            reselect(box, id);
    });
    SetComboDropDown(box, 25, 1.0);
}

void RequestEditorLists::technicians()
{
    QComboBox *box = m_f.FXTecnico;
    guarded(proc("FXTecnico_GotFocus", true), [&] {
        if (box->count() != 0)
            return;
        const QString typed = box->currentText();
        box->clear();
        box->addItems(RequestStore(m_cn()).technicians());
        box->setCurrentIndex(box->findText(typed));
        // A name typed by hand that is not a technician's stays as it was.
        box->setEditText(typed);
    });
    SetComboDropDown(box, 25, 1.0);
}

} // namespace orvane
