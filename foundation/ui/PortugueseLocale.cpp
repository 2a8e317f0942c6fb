#include "foundation/ui/PortugueseLocale.h"

#include <QLocale>

namespace orvane {

void applyPortugueseLocale()
{
    // Every QLocale() from here on, and each widget made after, takes it: calendars,
    // date fields, spin boxes and our own number forms (decimal comma, grouping point).
    QLocale portuguese(QLocale::Portuguese, QLocale::Portugal);
    // A value that does not fit a form is shown, not replaced by a grouping it lacks.
    portuguese.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(portuguese);
}

} // namespace orvane
