/*
 * Checks that applyPortugueseLocale makes the program use European Portuguese even in an English
 * session. It covers calendar popups, QLocale number text, the SqlText helpers, spin boxes and
 * ReportList's numeric sort. main sets an English environment before QApplication is created.
 * initTestCase confirms that the system locale really is not Portuguese, then applies the
 * program's locale once for every test.
 */
#include "foundation/sqltext/SqlText.h"
#include "foundation/ui/DatePicker.h"
#include "foundation/ui/PortugueseLocale.h"
#include "foundation/ui/ReportList.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDoubleSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace orvane;

// Runs in an English session (see main): whatever the desktop speaks, the program speaks
// European Portuguese.
class TestPortugueseLocale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void calendarPopup();
    void numbers();
    void listSortsPortugueseNumbers();
};

void TestPortugueseLocale::initTestCase()
{
    // If the system already reports Portuguese, the tests could pass without applyPortugueseLocale
    // doing anything, so the run stops here and shows the locale name.
    QVERIFY2(QLocale::system().language() != QLocale::Portuguese, qPrintable(QLocale::system().name()));
    applyPortugueseLocale();
}

void TestPortugueseLocale::calendarPopup()
{
    DatePicker picker;
    picker.setCalendarPopup(true);
    picker.setDate(QDate(2026, 12, 11));
    QCalendarWidget *calendar = picker.calendarWidget();
    QVERIFY(calendar);
    calendar->setSelectedDate(QDate(2026, 12, 11));
    calendar->show();
    // The month button and the day grid are found by the object names Qt gives them inside
    // QCalendarWidget.
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("dezembro"));

    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    QStringList days;
    // Row 0 of the calendar model holds the weekday headers; either the short or the long
    // Portuguese name is accepted, and the English short names must not appear.
    for (int c = 0; c < view->model()->columnCount(); ++c)
        days << view->model()->index(0, c).data().toString();
    QVERIFY2(days.contains(QStringLiteral("seg.")) || days.contains(QStringLiteral("segunda")),
             qPrintable(days.join(u' ')));
    for (const char *english : {"Mon", "Tue", "Sun"})
        QVERIFY2(!days.contains(QLatin1String(english)), qPrintable(days.join(u' ')));
}

void TestPortugueseLocale::numbers()
{
    QCOMPARE(QLocale().toString(1.75), QStringLiteral("1,75"));
    QCOMPARE(DecimalSeparator(), QStringLiteral(","));
    QCOMPARE(FormatValue(1.75, QStringLiteral("#,##0.00")), QStringLiteral("1,75"));
    QCOMPARE(FormatValue(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
    QDoubleSpinBox spin;
    spin.setValue(1.75);
    QCOMPARE(spin.text(), QStringLiteral("1,75"));
}

void TestPortugueseLocale::listSortsPortugueseNumbers()
{
    ReportList list;
    list.setColumns({QStringLiteral("ID"), QStringLiteral("Valor")});
    list.setColumnSortKind(1, SortKind::Number);
    // As text, 999,00 would sort last. By value it is the smallest, followed by 1.234,50 and then
    // 12.000,00, so the dot has to be read as a thousands separator.
    list.addRow(QStringLiteral("#1"), {QStringLiteral("1"), QStringLiteral("1.234,50")});
    list.addRow(QStringLiteral("#2"), {QStringLiteral("2"), QStringLiteral("999,00")});
    list.addRow(QStringLiteral("#3"), {QStringLiteral("3"), QStringLiteral("12.000,00")});
    list.sortByText(1, Qt::AscendingOrder);
    QStringList keys;
    for (int row = 0; row < list.rowCount(); ++row)
        keys << list.keyAt(row);
    QCOMPARE(keys, (QStringList{"#2", "#1", "#3"}));
}

int main(int argc, char *argv[])
{
    // A session in English, as many desktops are set up.
    qputenv("LANG", "C");
    // LC_ALL overrides LANG, so the process sees US English; LANGUAGE is removed so that it cannot
    // bring in another language.
    qputenv("LC_ALL", "en_US.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TestPortugueseLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PortugueseLocale.moc"
