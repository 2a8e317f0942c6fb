#pragma once

#include <QDateEdit>

namespace orvane {

// A date field that Tab leaves in one press, as every other field; its day, month and
// year are reached with the arrow keys.
class DatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

// The same for a field with date and time.
class DateTimePicker : public QDateTimeEdit {
    Q_OBJECT

public:
    explicit DateTimePicker(QWidget *parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace orvane
