/*
 * Drives a shown ReportList through its keys, sorting, batches, check boxes, row attributes and
 * input signals. init creates a three-column list before each test function and cleanup deletes
 * it, so every test starts empty and unsorted. fillFive adds five keyed rows whose second column
 * mixes upper and lower case. Rows are addressed by position and by a string key, and
 * verifyKeyIndex checks after each change that every key still maps to its current row. Signal
 * spies on the list and its model show which notifications each operation sends.
 */
#include "foundation/ui/ReportList.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <stdexcept>

using namespace orvane;

namespace {

// Keys in display order, the form in which most expected results are written.
QStringList keysInOrder(const ReportList &list)
{
    QStringList keys;
    for (int i = 0; i < list.rowCount(); ++i)
        keys << list.keyAt(i);
    return keys;
}

// Every key must lead back to the row that carries it.
void verifyKeyIndex(const ReportList &list)
{
    // On failure QCOMPARE returns from this helper rather than from the test, but QTest still
    // records the failure.
    for (int i = 0; i < list.rowCount(); ++i)
        QCOMPARE(list.indexOfKey(list.keyAt(i)), i);
}

} // namespace

class TestReportList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keysFollowSortAndRemove();
    void replaceByKeyKeepsPlaceAndResets();
    void selectionKeptByKeyAcrossRefill();
    void selectingScrollsIntoView();
    void sortByText_data();
    void sortByText();
    void sortByValue_data();
    void sortByValue();
    void sortStaysThroughLaterAdditions();
    void batchResetsOnce();
    void batchGuardEndsOnException();
    void checkTogglesOnlyFromUser();
    void rowAttributesOnEveryCell();
    void hiddenCellsKeepText();
    void activation_data();
    void activation();
    void mouseSignals();
    void contextMenuRow_data();
    void contextMenuRow();
    void headerClickSorts();

private:
    QPoint rowCenter(int row) const;
    void fillFive();

    // Created fresh in init and deleted in cleanup.
    ReportList *m_list = nullptr;
};

void TestReportList::init()
{
    // The list has no parent, so cleanup has to delete it.
    m_list = new ReportList;
    m_list->setColumns({"ID", "Cliente", "Tipo"});
    m_list->resize(400, 300);
    m_list->show();
    // Waiting for exposure gives real geometry to visualRect and to the mouse positions built from
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(m_list));
}

void TestReportList::cleanup()
{
    delete m_list;
    m_list = nullptr;
}

QPoint TestReportList::rowCenter(int row) const
{
    // Aims at column 1, away from column 0, where a check box or an icon can sit.
    return m_list->visualRect(m_list->model()->index(row, 1)).center();
}

void TestReportList::fillFive()
{
    // Sorted case-insensitively on column 1 the rows read Alpha, Bravo, charlie, delta, echo,
    // which is keys #2, #5, #3, #1, #4.
    m_list->addRow("#1", {"1", "delta", "x"});
    m_list->addRow("#2", {"2", "Alpha", "y"});
    m_list->addRow("#3", {"3", "charlie", "x"});
    m_list->addRow("#4", {"4", "echo", "z"});
    m_list->addRow("#5", {"5", "Bravo", "y"});
}

void TestReportList::keysFollowSortAndRemove()
{
    fillFive();
    verifyKeyIndex(*m_list);

    m_list->sortByText(1, Qt::AscendingOrder);
    QCOMPARE(keysInOrder(*m_list), QStringList({"#2", "#5", "#3", "#1", "#4"}));
    verifyKeyIndex(*m_list);

    m_list->removeRow(1); // "#5"
    // Any key that is not in the list gives -1.
    QCOMPARE(m_list->indexOfKey("#5"), -1);
    verifyKeyIndex(*m_list);

    // A key freed by a removal can be used again, and later rows are found.
    m_list->addRow("#5", {"5", "bravo 2", "y"});
    verifyKeyIndex(*m_list);
    QCOMPARE(m_list->rowCount(), 5);

    m_list->beginBatch();
    m_list->removeRow(0);
    m_list->removeRow(0);
    // The re-added #5 sorted back into row 1, so two removals at row 0 take #2 and then #5 and
    // leave #3 first. The key index is already right before endBatch.
    QCOMPARE(m_list->indexOfKey("#3"), 0);
    m_list->endBatch();
    verifyKeyIndex(*m_list);

    // An empty key is never found.
    QCOMPARE(m_list->indexOfKey(QString()), -1);
    // Out of range is harmless.
    QCOMPARE(m_list->text(-1, 0), QString());
    QCOMPARE(m_list->keyAt(99), QString());
    // Writing past the last row and removing a negative row are ignored, so the three rows remain.
    m_list->setText(99, 0, "x");
    m_list->removeRow(-1);
    QCOMPARE(m_list->rowCount(), 3);
}

void TestReportList::replaceByKeyKeepsPlaceAndResets()
{
    m_list->setCheckable(true);
    fillFive();
    m_list->setRowColor(1, Qt::red);
    m_list->setRowBold(1, true);
    m_list->setChecked(1, true);
    m_list->setToolTip(1, 0, "tip");
    m_list->setRowData(1, 42);
    QSignalSpy inserted(m_list->model(), &QAbstractItemModel::rowsInserted);

    // Adding an existing key replaces that row in place and returns its index. No rows are
    // inserted, cells not given are cleared, and colour, bold, check, tooltip and row data go back
    // to their defaults.
    QCOMPARE(m_list->addRow("#2", {"2", "Zulu"}, "P1"), 1);

    QCOMPARE(inserted.count(), 0);
    QCOMPARE(m_list->rowCount(), 5);
    QCOMPARE(keysInOrder(*m_list), QStringList({"#1", "#2", "#3", "#4", "#5"}));
    QCOMPARE(m_list->text(1, 1), QString("Zulu"));
    QCOMPARE(m_list->text(1, 2), QString());
    QCOMPARE(m_list->iconName(1), QString("P1"));
    QVERIFY(!m_list->rowColor(1).isValid());
    QVERIFY(!m_list->rowBold(1));
    QVERIFY(!m_list->isChecked(1));
    QVERIFY(!m_list->rowData(1).isValid());
    QVERIFY(!m_list->model()->index(1, 0).data(Qt::ToolTipRole).isValid());
}

void TestReportList::selectionKeptByKeyAcrossRefill()
{
    fillFive();
    // setCurrentRow also selects the row, so selectedKey reads the key of the current row.
    m_list->setCurrentRow(0);
    QCOMPARE(m_list->selectedKey(), QString("#1"));

    // Sorting moves the row, the selection goes with it.
    m_list->sortByText(1, Qt::AscendingOrder);
    // #1 holds delta, fourth in the sorted order, hence row 3.
    QCOMPARE(m_list->currentRow(), 3);
    QCOMPARE(m_list->selectedKey(), QString("#1"));
    // With sorting off, the refill below keeps its insertion order, which puts #1 at row 8.
    m_list->clearSort();

    // The callers' refill: remember the key, clear, refill in another order, select again.
    const QString key = m_list->selectedKey();
    {
        // Batch begins a batch when built and ends it when it goes out of scope.
        ReportList::Batch batch(*m_list);
        m_list->clear();
        for (int i = 9; i >= 1; --i)
            m_list->addRow(QString("#%1").arg(i), {QString::number(i)});
    }
    // Clearing drops the current row, so the caller has to select the row again by its key.
    QCOMPARE(m_list->currentRow(), -1);
    QVERIFY(m_list->selectKey(key));
    QCOMPARE(m_list->currentRow(), 8);
    QCOMPARE(m_list->selectedKey(), QString("#1"));

    // A missing key returns false and leaves the current selection alone.
    QVERIFY(!m_list->selectKey("#404"));
    QCOMPARE(m_list->selectedKey(), QString("#1"));

    m_list->clearSelectionRow();
    QCOMPARE(m_list->currentRow(), -1);
    QCOMPARE(m_list->selectedKey(), QString());
}

void TestReportList::selectingScrollsIntoView()
{
    {
        ReportList::Batch batch(*m_list);
        for (int i = 0; i < 300; ++i)
            m_list->addRow(QString("#%1").arg(i), {QString::number(i)});
    }
    // The spy is created after the fill, so it counts only the selection change.
    QSignalSpy changed(m_list, &ReportList::currentRowChanged);
    QVERIFY(m_list->selectKey("#250"));
    // Selecting by key also scrolls row 250 into the visible part of the viewport.
    QVERIFY(m_list->viewport()->rect().contains(m_list->visualRect(m_list->model()->index(250, 0))));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 250);

    m_list->setCurrentRow(5);
    QVERIFY(m_list->viewport()->rect().contains(m_list->visualRect(m_list->model()->index(5, 0))));
    // -1 clears the current row.
    m_list->setCurrentRow(-1);
    QCOMPARE(m_list->currentRow(), -1);
}

void TestReportList::sortByText_data()
{
    QTest::addColumn<QStringList>("texts"); // column 1 of rows #0, #1, ...
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");

    const int asc = Qt::AscendingOrder, desc = Qt::DescendingOrder;
    QTest::newRow("ascending ignores case")
        << QStringList{"b", "C", "a"} << asc << QStringList{"#2", "#0", "#1"};
    QTest::newRow("descending ignores case")
        << QStringList{"b", "C", "a"} << desc << QStringList{"#1", "#0", "#2"};
    // Texts that are equal apart from case keep their insertion order in both directions.
    // Descending reverses the order of the groups, not the order of rows within a group.
    QTest::newRow("equal texts keep their order")
        << QStringList{"x", "a", "X", "x"} << asc << QStringList{"#1", "#0", "#2", "#3"};
    QTest::newRow("equal texts keep their order descending")
        << QStringList{"x", "a", "X", "x"} << desc << QStringList{"#0", "#2", "#3", "#1"};
    // Enough rows that a sort which is not stable shows it.
    QStringList many, manyExpected, manyB;
    // Sixty rows cycle through a, b and B. Ascending expects every a row in order, then every b
    // and B row in their mixed original order, since b and B compare equal.
    for (int i = 0; i < 60; ++i) {
        many << (i % 3 == 0 ? "a" : i % 3 == 1 ? "b" : "B");
        (i % 3 == 0 ? manyExpected : manyB) << QString("#%1").arg(i);
    }
    QTest::newRow("many equal texts keep their order") << many << asc << manyExpected + manyB;
    // With no sort kind set, the text 1,000 comes before 10, and 10 before 9.
    QTest::newRow("numbers sort as text")
        << QStringList{"9", "10", "1,000"} << asc << QStringList{"#2", "#1", "#0"};
    // A row with no cell 1 sorts as empty text, ahead of a.
    QTest::newRow("missing cell sorts as empty")
        << QStringList{"b", QString(), "a"} << asc << QStringList{"#1", "#2", "#0"};
}

void TestReportList::sortByText()
{
    QFETCH(QStringList, texts);
    QFETCH(int, order);
    QFETCH(QStringList, expected);

    for (int i = 0; i < texts.size(); ++i) {
        // A null entry means the row is added with only its first cell.
        const QStringList cells = texts[i].isNull() ? QStringList{"id"} : QStringList{"id", texts[i]};
        m_list->addRow(QString("#%1").arg(i), cells);
    }
    m_list->sortByText(1, Qt::SortOrder(order));

    QCOMPARE(keysInOrder(*m_list), expected);
    QCOMPARE(m_list->sortColumn(), 1);
    QCOMPARE(int(m_list->sortOrder()), order);
    verifyKeyIndex(*m_list);
}

void TestReportList::sortByValue_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("texts"); // column 1 of rows #0, #1, ...
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");

    const int asc = Qt::AscendingOrder, desc = Qt::DescendingOrder;
    const int number = int(SortKind::Number), duration = int(SortKind::Duration),
              date = int(SortKind::DateTime);
    // These rows set a sort kind on column 1, so the cells are compared by the value they show
    // rather than as text.
    QTest::newRow("whole numbers") << number << QStringList{"10", "9", "100", "-1"} << asc
                                   << QStringList{"#3", "#1", "#0", "#2"};
    // As the lists show them in a locale with "." between thousands and "," before decimals.
    QTest::newRow("group separators")
        << number << QStringList{"1.234", "999", "12.000"} << asc << QStringList{"#1", "#0", "#2"};
    QTest::newRow("decimals") << number << QStringList{"2,5", "10,25", "2,75"} << desc
                              << QStringList{"#1", "#2", "#0"};
    // A blank cell sorts before any number.
    QTest::newRow("blank before numbers")
        << number << QStringList{"3", " ", "1"} << asc << QStringList{"#1", "#2", "#0"};
    // Durations are read as minutes:seconds or hours:minutes:seconds, so 59:59 comes before
    // 01:00:00; the placeholder ... sorts first, like a blank.
    QTest::newRow("live durations") << duration << QStringList{"59:59", "01:00:00", "09:05", "..."} << asc
                                    << QStringList{"#3", "#2", "#0", "#1"};
    // A bare number is taken as a duration in minutes, so 9 comes before 45 and 45 before 120.
    QTest::newRow("minutes") << duration << QStringList{"120", "9", "45"} << asc
                             << QStringList{"#1", "#2", "#0"};
    // Day-first dates are compared by year first, so the date in the later year is last, and the
    // blank cell is first.
    QTest::newRow("day first dates") << date
                                     << QStringList{"02-01-2027 08:00:00", "11-12-2026 17:30:00",
                                                    "11-12-2026 09:15:00", " "}
                                     << asc << QStringList{"#3", "#2", "#1", "#0"};
    // Year-first dates without seconds are accepted too.
    QTest::newRow("year first dates descending")
        << date << QStringList{"2026-12-11 09:15", "2027-01-02 08:00", "2026-12-11 17:30"} << desc
        << QStringList{"#1", "#2", "#0"};
}

void TestReportList::sortByValue()
{
    QFETCH(int, kind);
    QFETCH(QStringList, texts);
    QFETCH(int, order);
    QFETCH(QStringList, expected);

    const QLocale before;
    // German uses a dot between thousands and a comma before decimals, matching the rows; the
    // previous default is put back at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_list->setColumnSortKind(1, SortKind(kind));
    for (int i = 0; i < texts.size(); ++i)
        m_list->addRow(QString("#%1").arg(i), {"id", texts[i]});
    m_list->sortByText(1, Qt::SortOrder(order));
    QCOMPARE(keysInOrder(*m_list), expected);

    // A row added later lands by value too.
    m_list->clear();
    // Adding the rows in reverse order while the sort stays on must give the same order, since
    // each new row goes to its sorted place.
    for (int i = texts.size() - 1; i >= 0; --i)
        m_list->addRow(QString("#%1").arg(i), {"id", texts[i]});
    QCOMPARE(keysInOrder(*m_list), expected);
    verifyKeyIndex(*m_list);
    m_list->setColumnSortKind(1, SortKind::Text);
    QLocale::setDefault(before);
}

void TestReportList::sortStaysThroughLaterAdditions()
{
    // A new list starts unsorted.
    QCOMPARE(m_list->sortColumn(), -1);
    fillFive();
    m_list->sortByText(1, Qt::AscendingOrder);

    // A reload in a batch comes out sorted.
    m_list->beginBatch();
    m_list->clear();
    m_list->addRow("#7", {"7", "golf"});
    m_list->addRow("#6", {"6", "Foxtrot"});
    m_list->addRow("#8", {"8", "hotel"});
    m_list->addRow("#9", {"9", "foxtrot"});
    m_list->endBatch();
    // Foxtrot and foxtrot tie and keep the order in which they were added, #6 then #9.
    QCOMPARE(keysInOrder(*m_list), QStringList({"#6", "#9", "#7", "#8"}));
    verifyKeyIndex(*m_list);

    // A single addition lands in its place and says where.
    QCOMPARE(m_list->addRow("#10", {"10", "GOLF"}), 3);
    QCOMPARE(keysInOrder(*m_list), QStringList({"#6", "#9", "#7", "#10", "#8"}));
    verifyKeyIndex(*m_list);

    m_list->clearSort();
    // Once the sort is cleared, a new row goes to the end, at index 5.
    QCOMPARE(m_list->addRow("#11", {"11", "alpha"}), 5);
}

void TestReportList::batchResetsOnce()
{
    QSignalSpy reset(m_list->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m_list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(m_list->model(), &QAbstractItemModel::dataChanged);

    m_list->beginBatch();
    m_list->beginBatch(); // nested: the outer one decides
    m_list->clear();
    for (int i = 0; i < 2000; ++i) {
        const int row = m_list->addRow(QString("#%1").arg(i), {QString::number(i), "c"}, "P1");
        // Attribute changes inside the batch send no dataChanged either.
        m_list->setRowColor(row, Qt::darkRed);
        m_list->setRowBold(row, true);
    }
    m_list->endBatch();
    // The inner endBatch only lowers the nesting depth; nothing is announced until the outer one.
    QCOMPARE(reset.count(), 0);
    m_list->endBatch();

    // A single model reset stands in for every row insert and change made for the 2000 rows.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_list->model()->rowCount(), 2000);
    QCOMPARE(m_list->indexOfKey("#1999"), 1999);

    // Outside a batch the view is told row by row.
    m_list->addRow("#x", {"x"});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 1);
}

void TestReportList::batchGuardEndsOnException()
{
    try {
        // The Batch destructor runs while the exception unwinds, so the batch ends when this block
        // is left.
        ReportList::Batch batch(*m_list);
        m_list->addRow("#1", {"1"});
        throw std::runtime_error("fill failed");
    } catch (const std::runtime_error &) {
    }
    // The view knows the row that was added before the failure, and later adds are announced.
    QCOMPARE(m_list->model()->rowCount(), 1);
    QSignalSpy inserted(m_list->model(), &QAbstractItemModel::rowsInserted);
    m_list->addRow("#2", {"2"});
    QCOMPARE(inserted.count(), 1);
}

void TestReportList::checkTogglesOnlyFromUser()
{
    QSignalSpy toggled(m_list, &ReportList::rowCheckToggled);
    fillFive();
    // Before setCheckable, column 0 has neither the user-checkable flag nor any check state.
    QVERIFY(!(m_list->model()->flags(m_list->model()->index(0, 0)) & Qt::ItemIsUserCheckable));
    QVERIFY(!m_list->model()->index(0, 0).data(Qt::CheckStateRole).isValid());

    m_list->setCheckable(true);
    QVERIFY(m_list->model()->flags(m_list->model()->index(0, 0)) & Qt::ItemIsUserCheckable);
    // Only column 0 carries the box.
    QVERIFY(!(m_list->model()->flags(m_list->model()->index(0, 1)) & Qt::ItemIsUserCheckable));

    // setChecked from code changes the state without emitting rowCheckToggled.
    m_list->setChecked(2, true);
    QVERIFY(m_list->isChecked(2));
    QCOMPARE(m_list->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(toggled.count(), 0);

    // The path the view takes when the user ticks.
    QVERIFY(m_list->model()->setData(m_list->model()->index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(toggled.count(), 1);
    // The signal carries the row and its new checked state.
    QCOMPARE(toggled.at(0), QVariantList({2, false}));
    QVERIFY(!m_list->isChecked(2));

    // A real click on the box of row 3.
    QStyleOptionViewItem opt;
    opt.initFrom(m_list->viewport());
    opt.rect = m_list->visualRect(m_list->model()->index(3, 0));
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    // Asks the style where it draws the check indicator in row 3's first cell, so the click lands
    // on the box whatever style is in use.
    const QRect box = m_list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, m_list);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(toggled.at(1), QVariantList({3, true}));
    QVERIFY(m_list->isChecked(3));
}

void TestReportList::rowAttributesOnEveryCell()
{
    // A 16 by 16 pixmap gives a non-null icon without needing an image file.
    QIcon icon(QPixmap(16, 16));
    // Icons are registered by name and rows refer to them by that name; the description set for a
    // name becomes the accessible description of the cell showing it.
    m_list->setIconSet({{"P1", icon}});
    m_list->setIconDescription("P1", "Prioridade 1");
    fillFive();
    m_list->setIcon(1, "P1");
    m_list->setRowColor(1, QColor(192, 0, 0));
    m_list->setRowBold(1, true);
    m_list->setToolTip(1, 2, "só aqui");
    QAbstractItemModel *model = m_list->model();

    // Colour and bold set on a row show on every cell of that row, while a tooltip stays on the
    // one cell it was set on.
    for (int column = 0; column < 3; ++column) {
        const QModelIndex cell = model->index(1, column);
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(192, 0, 0));
        QVERIFY(cell.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), m_list->text(1, column));
        // The neighbour row keeps the view's defaults.
        QVERIFY(!model->index(2, column).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model->index(2, column).data(Qt::FontRole).isValid());
    }
    QCOMPARE(model->index(1, 2).data(Qt::ToolTipRole).toString(), QString("só aqui"));
    QVERIFY(!model->index(1, 1).data(Qt::ToolTipRole).isValid());
    QVERIFY(!model->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(model->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), QString("Prioridade 1"));
    // Row 0 never had an icon set, so its first cell has no decoration.
    QVERIFY(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // Back to the defaults.
    m_list->setRowColor(1, QColor());
    m_list->setRowBold(1, false);
    QVERIFY(!model->index(1, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(!model->index(1, 0).data(Qt::FontRole).isValid());
}

void TestReportList::hiddenCellsKeepText()
{
    // Hidden columns and cells past the last column still hold text that text() returns; an unset
    // cell between them reads empty.
    m_list->setColumns({"ID Pedido", "Utilizador", "Problema", "Duração", "tecnico", "inicio"});
    m_list->setColumnHidden(4, true);
    m_list->setColumnHidden(5, true);
    m_list->addRow("#1", {"1", "ana", "sem rede", "...", "rui", "01-02-2024 10:00:00"});
    // Cells past the last column are kept as well.
    m_list->setText(0, 7, "extra");

    QCOMPARE(m_list->text(0, 5), QString("01-02-2024 10:00:00"));
    QCOMPARE(m_list->text(0, 7), QString("extra"));
    QCOMPARE(m_list->text(0, 6), QString());
    // Changing one cell leaves the other cells in the row as they were.
    m_list->setText(0, 3, "00:05");
    QCOMPARE(m_list->model()->index(0, 3).data().toString(), QString("00:05"));
    QCOMPARE(m_list->text(0, 5), QString("01-02-2024 10:00:00"));
}

void TestReportList::activation_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("expected"); // -1: no signal

    // Return and keypad Enter activate the current row; with no current row nothing is emitted.
    QTest::newRow("Return") << "return" << 3 << 3;
    QTest::newRow("Enter") << "enter" << 1 << 1;
    QTest::newRow("Return without selection") << "return" << -1 << -1;
    // A double-click activates the row under the pointer even when nothing is selected, but not
    // the empty space below the rows.
    QTest::newRow("double-click on a row") << "dclick" << -1 << 2;
    QTest::newRow("double-click below the rows") << "dclick-empty" << 0 << -1;
}

void TestReportList::activation()
{
    QFETCH(QString, how);
    QFETCH(int, selected);
    QFETCH(int, expected);

    fillFive();
    m_list->setCurrentRow(selected);
    m_list->setFocus();
    QSignalSpy activated(m_list, &ReportList::rowActivated);

    // Five rows in a 300-pixel-high list leave empty space at the bottom of the viewport, where
    // the last case clicks.
    if (how == "return")
        QTest::keyClick(m_list, Qt::Key_Return);
    else if (how == "enter")
        QTest::keyClick(m_list, Qt::Key_Enter, Qt::KeypadModifier);
    else if (how == "dclick")
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, rowCenter(2));
    else
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {},
                           QPoint(10, m_list->viewport()->height() - 5));

    if (expected < 0) {
        QCOMPARE(activated.count(), 0);
    } else {
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), expected);
    }
}

void TestReportList::mouseSignals()
{
    fillFive();
    QSignalSpy clicked(m_list, &ReportList::rowClicked);
    QSignalSpy released(m_list, &ReportList::mouseReleased);

    // A right click also makes the row current and emits rowClicked, and mouseReleased reports
    // which button was used.
    QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, rowCenter(4));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 4);
    QCOMPARE(m_list->currentRow(), 4);
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);

    // Empty space: a release, but no item click.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(10, m_list->viewport()->height() - 5));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(released.count(), 2);
    QCOMPARE(released.at(1).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
}

void TestReportList::contextMenuRow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("expected");

    // The row sent with contextMenuRequested is the row under the pointer for a mouse request and
    // the current row for a keyboard one; it is -1 when there is none.
    QTest::newRow("pointer over a row") << "mouse" << 0 << 3;
    QTest::newRow("pointer below the rows") << "mouse-empty" << 2 << -1;
    QTest::newRow("Menu key") << "menu" << 2 << 2;
    QTest::newRow("Shift+F10") << "shift-f10" << 1 << 1;
    QTest::newRow("Menu key without selection") << "menu" << -1 << -1;
}

void TestReportList::contextMenuRow()
{
    QFETCH(QString, how);
    QFETCH(int, selected);
    QFETCH(int, expected);

    fillFive();
    m_list->setCurrentRow(selected);
    m_list->setFocus();
    QSignalSpy menu(m_list, &ReportList::contextMenuRequested);

    if (how.startsWith("mouse")) {
        const QPoint pos = how == "mouse" ? rowCenter(3) : QPoint(10, m_list->viewport()->height() - 5);
        // The event goes to the viewport, where the window system delivers a mouse context menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(m_list->viewport(), &event);
        QCOMPARE(menu.count(), 1);
        // For a mouse request, the global position is passed on unchanged.
        QCOMPARE(menu.at(0).at(1).toPoint(), m_list->viewport()->mapToGlobal(pos));
    } else {
        if (how == "menu") {
            // The window system turns the Menu key into this event, with the pointer's position.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                    m_list->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(m_list, &event);
        } else {
            // Shift+F10 arrives as an ordinary key press, which the list must turn into the same
            // request.
            QTest::keyClick(m_list, Qt::Key_F10, Qt::ShiftModifier);
        }
        QCOMPARE(menu.count(), 1);
        if (expected >= 0) {
            // Shown at the row, not wherever the pointer happens to be.
            const QRect rect = m_list->visualRect(m_list->model()->index(expected, 0));
            const QPoint local = m_list->viewport()->mapFromGlobal(menu.at(0).at(1).toPoint());
            // One pixel below the row's bottom is allowed, because QRect::bottom is one less than
            // top plus height.
            QVERIFY(local.y() >= rect.top() && local.y() <= rect.bottom() + 1);
        }
    }
    QCOMPARE(menu.at(0).at(0).toInt(), expected);
}

void TestReportList::headerClickSorts()
{
    fillFive();
    QSignalSpy headerClicks(m_list, &ReportList::headerClicked);
    // Clicks 5 pixels into the section, away from its edge, where a press would start a resize.
    auto clickHeader = [this](int column) {
        QHeaderView *header = m_list->header();
        const QPoint pos(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pos);
    };

    clickHeader(1);
    QCOMPARE(headerClicks.count(), 1);
    QCOMPARE(headerClicks.at(0).at(0).toInt(), 1);
    QCOMPARE(m_list->sortColumn(), -1); // off unless asked for

    m_list->setSortOnHeaderClick(true);
    clickHeader(1);
    // The first click sorts ascending and a second click on the same column turns it descending; a
    // click on another column starts ascending there.
    QCOMPARE(keysInOrder(*m_list), QStringList({"#2", "#5", "#3", "#1", "#4"}));
    clickHeader(1);
    QCOMPARE(keysInOrder(*m_list), QStringList({"#4", "#1", "#3", "#5", "#2"}));
    // The header shows which way it sorts.
    QVERIFY(m_list->header()->isSortIndicatorShown());
    QCOMPARE(m_list->header()->sortIndicatorSection(), 1);
    QCOMPARE(m_list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(2);
    QCOMPARE(m_list->sortColumn(), 2);
    QCOMPARE(m_list->sortOrder(), Qt::AscendingOrder);
}

QTEST_MAIN(TestReportList)
#include "tst_ReportList.moc"
