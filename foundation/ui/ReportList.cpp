/*
 * Turns a tree view into a flat report list with single-row selection. Its rows live in an owned
 * ReportListModel, and most methods forward a visual row number to that model, which ignores rows
 * out of range. The constructor connects the model's check toggles, selection changes and header
 * clicks to the list's own signals. The event overrides turn mouse and key input into rowClicked,
 * rowActivated, mouseReleased and contextMenuRequested. The model does the sorting; the view only
 * shows the model's column and order in the header's arrow.
 */
#include "foundation/ui/ReportList.h"

#include "foundation/ui/ReportListModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace orvane {

ReportList::ReportList(QWidget *parent) : QTreeView(parent), m_model(std::make_unique<ReportListModel>())
{
    // The model must be set first: selectionModel(), used in the connect below, exists only once a
    // view has a model.
    setModel(m_model.get());
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(false);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's view sorting stays off; every sort goes through sortByText, which reorders the model's
    // own rows.
    setSortingEnabled(false); // the model sorts by text itself
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);

    // Only user clicks on a check box reach rowCheckToggled; setChecked changes the model without
    // this signal.
    connect(m_model.get(), &ReportListModel::userCheckToggled, this, &ReportList::rowCheckToggled);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // When the current index becomes invalid, for example after the selection is
                // cleared, listeners receive -1.
                Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
            });
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // headerClicked is sent on every click, even while header sorting is off.
        Q_EMIT headerClicked(column);
        if (!m_sortOnHeaderClick)
            return;
        // Example: the first click on column 2 sorts ascending, and a second click on it sorts
        // descending. A third click sorts ascending again, and clicking another column always
        // starts ascending.
        const Qt::SortOrder order = sortColumn() == column && sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortByText(column, order);
    });
}

ReportList::~ReportList() = default;

void ReportList::setColumns(const QStringList &headers)
{
    m_model->setHeaders(headers);
}

int ReportList::columnCount() const
{
    return m_model->columnCount();
}

QString ReportList::headerText(int column) const
{
    // value() gives an empty string for a column beyond the headers.
    return m_model->headers().value(column);
}

void ReportList::setIconSet(const QHash<QString, QIcon> &icons)
{
    m_model->setIconSet(icons);
}

void ReportList::setIconDescription(const QString &iconName, const QString &description)
{
    m_model->setIconDescription(iconName, description);
}

void ReportList::setCheckable(bool on)
{
    m_model->setCheckable(on);
}

bool ReportList::isCheckable() const
{
    return m_model->isCheckable();
}

void ReportList::beginBatch()
{
    m_model->beginBatch();
}

void ReportList::endBatch()
{
    m_model->endBatch();
}

int ReportList::addRow(const QString &key, const QStringList &texts, const QString &iconName)
{
    return m_model->addRow(key, texts, iconName);
}

void ReportList::removeRow(int row)
{
    m_model->removeRow(row);
}

void ReportList::clear()
{
    m_model->clear();
}

int ReportList::rowCount() const
{
    // The model's own row count, not the QModelIndex-based rowCount of the Qt interface.
    return m_model->size();
}

int ReportList::indexOfKey(const QString &key) const
{
    return m_model->indexOfKey(key);
}

QString ReportList::keyAt(int row) const
{
    // rowAt returns null for an out-of-range row, so this and the other readers return an empty
    // default instead.
    const auto *r = m_model->rowAt(row);
    return r ? r->key : QString();
}

QString ReportList::text(int row, int column) const
{
    const auto *r = m_model->rowAt(row);
    return r ? r->texts.value(column) : QString();
}

void ReportList::setText(int row, int column, const QString &text)
{
    m_model->setText(row, column, text);
}

QString ReportList::iconName(int row) const
{
    const auto *r = m_model->rowAt(row);
    return r ? r->iconName : QString();
}

void ReportList::setIcon(int row, const QString &iconName)
{
    m_model->setIcon(row, iconName);
}

void ReportList::setRowColor(int row, const QColor &color)
{
    m_model->setRowColor(row, color);
}

QColor ReportList::rowColor(int row) const
{
    const auto *r = m_model->rowAt(row);
    return r ? r->color : QColor();
}

void ReportList::setRowBold(int row, bool bold)
{
    m_model->setRowBold(row, bold);
}

bool ReportList::rowBold(int row) const
{
    const auto *r = m_model->rowAt(row);
    return r && r->bold;
}

void ReportList::setChecked(int row, bool checked)
{
    m_model->setChecked(row, checked);
}

bool ReportList::isChecked(int row) const
{
    const auto *r = m_model->rowAt(row);
    return r && r->checked;
}

void ReportList::setToolTip(int row, int column, const QString &tip)
{
    m_model->setToolTip(row, column, tip);
}

void ReportList::setRowData(int row, const QVariant &data)
{
    m_model->setRowData(row, data);
}

QVariant ReportList::rowData(int row) const
{
    const auto *r = m_model->rowAt(row);
    return r ? r->data : QVariant();
}

int ReportList::currentRow() const
{
    // The selected row, not the focus cursor, which Qt may place without selecting.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    // A selection index beyond the current rows reads as no selection.
    return row < rowCount() ? row : -1;
}

void ReportList::setCurrentRow(int row)
{
    // Unlike the cell setters, an out-of-range row is not ignored here: it clears the selection.
    if (row < 0 || row >= rowCount()) {
        clearSelectionRow();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    // ClearAndSelect with Rows makes the row both the current and the only selected row.
    // currentRow then reads it, and currentRowChanged fires.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

QString ReportList::selectedKey() const
{
    return keyAt(currentRow());
}

bool ReportList::selectKey(const QString &key)
{
    const int row = indexOfKey(key);
    // An absent key returns before any change, so the old selection stays.
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void ReportList::clearSelectionRow()
{
    // Clearing the selection model also clears the current index, so currentRowChanged reports -1.
    selectionModel()->clear();
}

void ReportList::setColumnSortKind(int column, SortKind kind)
{
    m_model->setSortKind(column, kind);
}

void ReportList::sortByText(int column, Qt::SortOrder order)
{
    // The model remaps persistent indexes as it reorders, so the selection stays on the same row
    // wherever that row moves.
    m_model->sortByText(column, order);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, order);
    // The selected row is scrolled back into view at its new place.
    if (const int row = currentRow(); row >= 0)
        scrollTo(m_model->index(row, 0));
}

void ReportList::clearSort()
{
    // Only the order is forgotten: the rows stay where they are, and later additions are appended
    // at the end.
    m_model->clearSort();
    header()->setSortIndicatorShown(false);
}

int ReportList::sortColumn() const
{
    return m_model->sortColumn();
}

Qt::SortOrder ReportList::sortOrder() const
{
    return m_model->sortOrder();
}

void ReportList::setSortOnHeaderClick(bool on)
{
    m_sortOnHeaderClick = on;
}

int ReportList::rowAtPos(const QPoint &viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() : -1;
}

void ReportList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is consumed even when no row is selected, so it never reaches the base view.
        if (const int row = currentRow(); row >= 0)
            Q_EMIT rowActivated(row);
        event->accept();
        return;
    case Qt::Key_F10:
        // Only Shift alone with F10 opens the menu; F10 with other modifiers goes to the base
        // view.
        if (event->modifiers() == Qt::ShiftModifier) {
            // The pointer position passed here is not used: the keyboard branch of
            // contextMenuEvent places the menu at the selected row.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos(), event->modifiers());
            contextMenuEvent(&menu);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

void ReportList::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAtPos(event->position().toPoint());
    // The row is taken from the click point before the base handler runs. rowClicked is sent
    // afterwards, so handlers already see the new selection.
    QTreeView::mousePressEvent(event);
    if (row >= 0)
        Q_EMIT rowClicked(row);
}

void ReportList::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    // Sent for every button after the base handling, whether or not the pointer is over a row.
    Q_EMIT mouseReleased(event->button());
}

void ReportList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = rowAtPos(event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(event);
    // Only a left double-click on a row activates it; a double-click on empty space does nothing.
    if (event->button() == Qt::LeftButton && row >= 0)
        Q_EMIT rowActivated(row);
}

void ReportList::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // From the mouse, the signal carries the row under the pointer (-1 over empty space) and
        // the pointer's global position.
        Q_EMIT contextMenuRequested(rowAtPos(event->pos()), event->globalPos());
        return;
    }
    // From the keyboard the menu belongs to the selected row, shown at that row.
    const int row = currentRow();
    if (row < 0) {
        // With no row selected, the menu goes to the viewport's top-left corner with row -1.
        Q_EMIT contextMenuRequested(-1, viewport()->mapToGlobal(QPoint(0, 0)));
        return;
    }
    const QRect rect = visualRect(m_model->index(row, 0));
    // The menu opens just below the row's first cell, in screen coordinates.
    Q_EMIT contextMenuRequested(row, viewport()->mapToGlobal(rect.bottomLeft()));
}

} // namespace orvane
