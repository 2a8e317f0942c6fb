#include "customers/ListCombo.h"

#include "foundation/ui/ControlValues.h"

#include <QComboBox>

namespace orvane {

void refillAndSelect(QComboBox *combo, const std::optional<QList<CustomerSql::ListRow>> &rows, int selectId)
{
    if (rows) {
        combo->clear();
        for (const CustomerSql::ListRow &row : *rows)
            combo->addItem(row.text, row.id);
    }
    // Qt selects the first entry added to an empty box; a refilled list starts unselected.
    combo->setCurrentIndex(-1);
    SetControlValue(combo, selectId, FieldGeneral);
}

} // namespace orvane
