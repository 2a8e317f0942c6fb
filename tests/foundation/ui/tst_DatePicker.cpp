/*
 * Checks that Tab and Shift+Tab take focus out of a DatePicker or a DateTimePicker in one key
 * press, rather than moving between the field's day, month and year sections. Each data row puts
 * the picker between two line edits, so the test can see which neighbour receives focus.
 */
#include "foundation/ui/DatePicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace orvane;

class TestDatePicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabLeavesTheWholeField_data();
    void tabLeavesTheWholeField();
};

void TestDatePicker::tabLeavesTheWholeField_data()
{
    QTest::addColumn<bool>("withTime");
    QTest::newRow("date") << false;
    QTest::newRow("date and time") << true;
}

void TestDatePicker::tabLeavesTheWholeField()
{
    QFETCH(bool, withTime);
    QWidget window;
    auto *before = new QLineEdit(&window);
    // Both picker types are handled through their common QDateTimeEdit base, so one test body
    // covers both data rows.
    QDateTimeEdit *date = withTime ? static_cast<QDateTimeEdit *>(new DateTimePicker(&window))
                                   : static_cast<QDateTimeEdit *>(new DatePicker(&window));
    date->setDisplayFormat(withTime ? QStringLiteral("dd-MM-yyyy HH:mm") : QStringLiteral("dd-MM-yyyy"));
    date->setDateTime(QDateTime(QDate(2026, 12, 11), QTime(10, 30)));
    auto *after = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *w :
         {static_cast<QWidget *>(before), static_cast<QWidget *>(date), static_cast<QWidget *>(after)})
        layout->addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    // The key goes to whatever widget holds focus, which must be the picker, starting from the
    // section that setFocus made current.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(after));

    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    // With the year section current, Shift+Tab would otherwise step back to the month; here it
    // must leave the field for the widget before it.
    date->setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(before));
}

QTEST_MAIN(TestDatePicker)
#include "tst_DatePicker.moc"
