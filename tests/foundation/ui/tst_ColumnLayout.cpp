/*
 * Checks ColumnLayout, which sizes a ReportList's columns to fit its width, keeps a layout per
 * user in the configuration store, and offers a header menu to hide columns or reset them. Each
 * test runs inside a TestEnv and builds a fresh Fixture. It waits until the window is exposed, so
 * the viewport has its real width, and only then calls setUser. setUser applies either that user's
 * saved layout or the fitted default.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/ReportList.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Sample text for the date column; the default layout must make that column at least this wide
// when drawn in bold.
const QString kDate = QStringLiteral("00-00-0000 00:00:00");

// A list like the queues: a number, a date, two free texts and a hidden cell.
struct Fixture {
    QWidget window;
    ReportList *list;
    ColumnLayout *layout;

    Fixture()
    {
        list = new ReportList(&window);
        list->setColumns({"ID", "Data", "Cliente", "Descrição", "Oculta"});
        list->setColumnHidden(4, true);
        list->setColumnSortKind(0, SortKind::Number);
        layout = new ColumnLayout(list, QStringLiteral("Lista"));
        // Column 0 gets the width of a sample number and column 1 the width of the date sample.
        // Columns 2 and 3 share what remains 1 to 3, and column 4, hidden by the program, must
        // stay hidden.
        layout->setFixed(0, QStringLiteral("000 000"));
        layout->setFixed(1, kDate);
        layout->setShare(2, 1);
        layout->setShare(3, 3);
        list->setGeometry(0, 0, 700, 300);
        // The keys order differently as text and as numbers, so a descending numeric sort must put
        // #100 first and #9 last.
        for (int i : {9, 10, 100})
            list->addRow(QString("#%1").arg(i), {QString::number(i), "01-01-2026 10:00:00", "c", "d"});
        window.resize(720, 320);
        window.show();
    }
    QHeaderView *header() const { return list->header(); }
    // Widths of the four visible columns only, used to compare one layout with another.
    QList<int> widths() const
    {
        QList<int> w;
        for (int c = 0; c < 4; ++c)
            w << header()->sectionSize(c);
        return w;
    }
};

} // namespace

class TestColumnLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultFitsTheList();
    void savedPerUserAndRestored();
    void menuHidesAndResets();
};

void TestColumnLayout::defaultFitsTheList()
{
    TestEnv env;
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.layout->setUser(QStringLiteral("ana"));
    // Metrics for the list's own font made bold, against which the date column's width is checked.
    const QFontMetrics bold([&] {
        QFont font = f.list->font();
        font.setBold(true);
        return font;
    }());
    // The date is never cut; the texts take what is left, 1 : 3, and nothing is off-screen.
    QVERIFY(f.header()->sectionSize(1) >= bold.horizontalAdvance(kDate));
    const int texts = f.header()->sectionSize(2) + f.header()->sectionSize(3);
    // Up to 3 pixels of difference are allowed, because the leftover width is split in whole
    // pixels.
    QVERIFY(qAbs(f.header()->sectionSize(3) - 3 * f.header()->sectionSize(2)) <= 3);
    QVERIFY(f.header()->length() <= f.list->viewport()->width());
    // What is left is the room kept for a scroll bar, give or take rounding.
    const int bar = f.list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QVERIFY(f.list->viewport()->width() - f.header()->length() <= bar + 2);
    QVERIFY(texts > 0);
    QVERIFY(f.header()->isSectionHidden(4));
}

void TestColumnLayout::savedPerUserAndRestored()
{
    TestEnv env;
    QList<int> anaWidths;
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.layout->setUser(QStringLiteral("ana"));
        // Width, order and sort are all changed before saving, so all three must come back from
        // the saved layout.
        f.header()->resizeSection(2, 150);
        f.header()->moveSection(3, 2); // Descrição before Cliente
        f.list->sortByText(0, Qt::DescendingOrder);
        // save stores the layout for the current user; the fixture is then destroyed, so the later
        // checks can only see what was stored.
        f.layout->save();
        anaWidths = f.widths();
    }
    {
        // Another technician keeps the default.
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.layout->setUser(QStringLiteral("rui"));
        // Nothing was saved for this second user, so that user sees the default: the moved column
        // is back at visual index 3 and nothing is sorted.
        QVERIFY(f.layout->isDefault());
        QCOMPARE(f.header()->visualIndex(3), 3);
        QCOMPARE(f.list->sortColumn(), -1);
    }
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.layout->setUser(QStringLiteral("ana"));
    QVERIFY(!f.layout->isDefault());
    QCOMPARE(f.widths(), anaWidths);
    QCOMPARE(f.header()->visualIndex(3), 2);
    QVERIFY(f.header()->isSectionHidden(4));
    // The sort comes back with the layout, by value and descending, with its arrow.
    QCOMPARE(f.list->sortColumn(), 0);
    QCOMPARE(f.list->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(f.list->keyAt(0), QStringLiteral("#100"));
    QCOMPARE(f.list->keyAt(2), QStringLiteral("#9"));
    QCOMPARE(f.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The layout is stored under the user's key, in a value named Colunas_ followed by the name
    // given to ColumnLayout.
    QVERIFY(ObterValorString(ColumnLayout::userKey(QStringLiteral("ana")), QStringLiteral("Colunas_Lista"),
                             std::nullopt)
                .has_value());
}

void TestColumnLayout::menuHidesAndResets()
{
    TestEnv env;
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.layout->setUser(QStringLiteral("ana"));
    const QList<int> fitted = f.widths();

    // The menu from headerMenu belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(f.layout->headerMenu(nullptr));
    QStringList entries;
    // A separator action has empty text, which is how it shows in the expected list.
    for (QAction *a : menu->actions())
        entries << a->text();
    // The key column and the program's hidden cells are not offered.
    QCOMPARE(entries, (QStringList{"Data", "Cliente", "Descrição", "", ColumnLayout::resetCaption()}));

    // Index 1 is Cliente because ID is not offered, so the menu starts at Data.
    menu->actions().at(1)->trigger(); // hide Cliente
    QVERIFY(f.header()->isSectionHidden(2));
    f.header()->resizeSection(1, 300);
    f.layout->save();

    menu.reset(f.layout->headerMenu(nullptr));
    // Reset must undo the user's hidden column and width change and bring back the fitted widths,
    // while the program's hidden column stays hidden.
    menu->actions().last()->trigger(); // "Repor colunas"
    QVERIFY(!f.header()->isSectionHidden(2));
    QVERIFY(f.header()->isSectionHidden(4));
    QCOMPARE(f.widths(), fitted);
    QVERIFY(f.layout->isDefault());
    // The next start shows the default too.
    f.layout->setUser(QStringLiteral("ana"));
    // Reset also removes the saved layout, so applying the same user again finds none.
    QVERIFY(f.layout->isDefault());
}

QTEST_MAIN(TestColumnLayout)
#include "tst_ColumnLayout.moc"
