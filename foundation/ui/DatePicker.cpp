#include "foundation/ui/DatePicker.h"

namespace orvane {

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent) {}

bool DatePicker::focusNextPrevChild(bool next)
{
    // Past the date edit's own stepping through its sections.
    return QWidget::focusNextPrevChild(next);
}

DateTimePicker::DateTimePicker(QWidget *parent) : QDateTimeEdit(parent) {}

bool DateTimePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

} // namespace orvane
