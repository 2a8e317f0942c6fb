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
    void emptyField_data();
    void emptyField();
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
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(after));

    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    date->setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(before));
}

namespace {
const QDateTime kNoDate(QDate(1900, 1, 1), QTime(0, 0));
}

// A field holding the no-date value reads empty, a key starts it at today rather than at
// 1900, and selecting all and deleting empties it again.
void TestDatePicker::emptyField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected"); // null: no date
    const QDate today = QDate::currentDate();
    QTest::newRow("arrow up from empty") << int(Qt::Key_Up) << QString() << today;
    QTest::newRow("page down from empty") << int(Qt::Key_PageDown) << QString() << today;
    QTest::newRow("typing from empty") << 0 << QStringLiteral("28") << QDate(today.year(), today.month(), 28);
    QTest::newRow("delete all of a date") << int(Qt::Key_Delete) << QString() << QDate();
    QTest::newRow("backspace all of a date") << int(Qt::Key_Backspace) << QString() << QDate();
}

void TestDatePicker::emptyField()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    QWidget window;
    auto *picker = new DateTimePicker(&window);
    picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy  HH:mm"));
    picker->setNoDate(kNoDate);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(picker);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    picker->setFocus();
    QTRY_VERIFY(picker->hasFocus());
    auto *edit = picker->findChild<QLineEdit *>();
    QVERIFY(edit);

    const bool clearing = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    if (clearing) {
        picker->setDateTime(QDateTime(QDate(2026, 12, 11), QTime(10, 30)));
        edit->selectAll();
    } else {
        picker->clearDate();
        QVERIFY(picker->isNoDate());
        QCOMPARE(edit->text().trimmed(), QString());
    }

    if (key)
        QTest::keyClick(picker, Qt::Key(key));
    if (!typed.isEmpty())
        QTest::keyClicks(picker, typed);

    if (expected.isNull()) {
        QVERIFY(picker->isNoDate());
        QCOMPARE(picker->dateTime(), kNoDate);
        QCOMPARE(edit->text().trimmed(), QString());
    } else {
        QVERIFY(!picker->isNoDate());
        QCOMPARE(picker->date(), expected);
        QVERIFY(!edit->text().trimmed().isEmpty());
    }
}

QTEST_MAIN(TestDatePicker)
#include "tst_DatePicker.moc"
