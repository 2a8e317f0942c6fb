#include "foundation/ui/DatePicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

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

void DateTimePicker::setNoDate(const QDateTime &noDate)
{
    m_noDate = noDate;
    setMinimumDateTime(noDate);
    // A blank: an empty special text would turn the feature off.
    setSpecialValueText(QStringLiteral(" "));
}

bool DateTimePicker::isNoDate() const
{
    return m_noDate.isValid() && date() == m_noDate.date();
}

void DateTimePicker::clearDate()
{
    if (!m_noDate.isValid())
        return;
    // Date and time apart, as the records' readers set them, so no time zone moves the day.
    setDate(m_noDate.date());
    setTime(m_noDate.time());
}

void DateTimePicker::keyPressEvent(QKeyEvent *event)
{
    if (m_noDate.isValid()) {
        const int key = event->key();
        if (isNoDate()) {
            const bool step = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                              key == Qt::Key_PageDown;
            const bool digit = event->text().size() == 1 && event->text().at(0).isDigit();
            if (step || digit) {
                // Stepping or typing from 1900 would be of no use: start from now.
                const QDateTime now = QDateTime::currentDateTime();
                setDate(now.date());
                setTime(QTime(now.time().hour(), now.time().minute()));
                setSelectedSection(sectionAt(0));
                if (step) {
                    event->accept();
                    return;
                }
            }
        } else if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && lineEdit()->hasSelectedText() &&
                   lineEdit()->selectedText() == lineEdit()->text()) {
            clearDate();
            event->accept();
            return;
        }
    }
    QDateTimeEdit::keyPressEvent(event);
    showTodayInCalendar();
}

void DateTimePicker::mousePressEvent(QMouseEvent *event)
{
    QDateTimeEdit::mousePressEvent(event);
    showTodayInCalendar();
}

void DateTimePicker::showTodayInCalendar()
{
    // The calendar of an empty field opens on this month rather than January 1900.
    if (!isNoDate() || !calendarPopup())
        return;
    QCalendarWidget *calendar = calendarWidget();
    if (calendar && calendar->isVisible()) {
        const QDate today = QDate::currentDate();
        calendar->setCurrentPage(today.year(), today.month());
    }
}

} // namespace orvane
