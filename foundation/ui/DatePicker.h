#pragma once

#include <QDateEdit>
#include <QDateTime>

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

// The same for a field with date and time. It may also stand for "no date": a value kept
// for that (the stored one stays what the records expect) that the field shows empty.
class DateTimePicker : public QDateTimeEdit {
    Q_OBJECT

public:
    explicit DateTimePicker(QWidget *parent = nullptr);

    // The value that means no date; it becomes the field's lowest value.
    void setNoDate(const QDateTime &noDate);
    bool isNoDate() const;
    void clearDate();

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showTodayInCalendar();

    QDateTime m_noDate;
};

} // namespace orvane
