/*
 * Holds a ReportList's rows as a vector of Row values, plus a key-to-position hash, and serves
 * them to Qt views as a flat table. The hash is rebuilt lazily after any change that shifts
 * positions. Batches nest: the first beginBatch opens a model reset, and the last endBatch sorts,
 * if a sort column is set, and then closes it. Changes in between send no per-row notifications.
 * Sorting compares a column's cells by its SortKind: collated text, or a number, duration or
 * date-time value read from the text. The sort stays in force, so later unbatched additions go
 * straight to their place in the order.
 */
#include "foundation/ui/ReportListModel.h"

#include "foundation/sqltext/ValueText.h"

#include <QBrush>
#include <QFont>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace orvane {

namespace {

// The numbers in a cell, in order ("11-12-2026 17:30:05" gives 11, 12, 2026, 17, 30, 5).
QList<qint64> digitRuns(const QString &text)
{
    QList<qint64> runs;
    qint64 value = -1;
    for (const QChar c : text) {
        if (c.isDigit()) {
            // A value of -1 means no run is open; each digit extends the current run, and any
            // other character closes it. Example: "a07b" gives 7.
            value = (value < 0 ? 0 : value * 10) + c.digitValue();
        } else if (value >= 0) {
            runs.append(value);
            value = -1;
        }
    }
    // A run that ends the text is closed here.
    if (value >= 0)
        runs.append(value);
    return runs;
}

std::optional<double> numberValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // As the lists show numbers: the grouping of our own display forms (the locale's own,
    // a no-break space in Portuguese, is not what they write) and the decimal point.
    const QLocale locale;
    QString plain = t;
    plain.remove(groupSeparator());
    plain.remove(locale.groupSeparator());
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // Text that still fails to parse has no value, and compareCells places it before every number.
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<double> durationValue(const QString &text)
{
    const QString t = text.trimmed();
    if (!t.contains(QLatin1Char(':'))) {
        const std::optional<double> minutes = numberValue(t);
        // Without a colon, the cell is read as minutes: "5" gives 300 seconds.
        return minutes ? std::optional<double>(*minutes * 60) : std::nullopt;
    }
    double seconds = 0;
    for (const QString &part : t.split(QLatin1Char(':'))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        // Each colon part is a base-60 digit. Example: "1:02:03" gives (1*60+2)*60+3 = 3723
        // seconds and "2:30" gives 150. Any part that is not an integer means no value.
        seconds = seconds * 60 + n;
    }
    return seconds;
}

std::optional<double> dateTimeValue(const QString &text)
{
    const QList<qint64> n = digitRuns(text);
    // A cell with fewer than three numbers is not a date; it has no value and sorts first.
    if (n.size() < 3)
        return std::nullopt;
    // Year first when the first number has four digits, else day-month-year.
    const bool yearFirst = n[0] >= 1000;
    const qint64 y = yearFirst ? n[0] : n[2];
    const qint64 m = n[1];
    const qint64 d = yearFirst ? n[2] : n[0];
    // Missing time parts read as 0, because value() returns 0 past the end of the list.
    const qint64 h = n.value(3), mi = n.value(4), s = n.value(5);
    // The parts are packed as the digits yyyymmddhhmmss, so numeric order is date order. Example:
    // "11-12-2026 17:30:05" gives 20261211173005, a value a double holds exactly.
    return double(((((y * 100 + m) * 100 + d) * 100 + h) * 100 + mi) * 100 + s);
}

std::optional<double> cellValue(SortKind kind, const QString &text)
{
    switch (kind) {
    case SortKind::Number:
        return numberValue(text);
    case SortKind::Duration:
        return durationValue(text);
    case SortKind::DateTime:
        return dateTimeValue(text);
    case SortKind::Text:
        break;
    }
    // Text columns have no value here; compareCells collates them before ever calling this.
    return std::nullopt;
}

} // namespace

ReportListModel::ReportListModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Text columns compare without regard to letter case.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

ReportListModel::~ReportListModel() = default;

void ReportListModel::setHeaders(const QStringList &headers)
{
    // Inside a batch, the reset opened by beginBatch already covers the header change.
    if (inBatch()) {
        m_headers = headers;
        return;
    }
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

void ReportListModel::setIconSet(const QHash<QString, QIcon> &icons)
{
    m_icons = icons;
    // Only the icon column is signalled, because icons are shown only in column 0.
    if (!inBatch() && !m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(size() - 1, 0), {Qt::DecorationRole});
}

void ReportListModel::setIconDescription(const QString &iconName, const QString &description)
{
    // No notification is sent; the description is read the next time a view asks for
    // AccessibleDescriptionRole.
    m_iconDescriptions.insert(iconName, description);
}

void ReportListModel::setCheckable(bool on)
{
    // Setting the same value again sends no signal.
    if (on == m_checkable)
        return;
    m_checkable = on;
    if (!inBatch() && !m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(size() - 1, 0), {Qt::CheckStateRole});
}

void ReportListModel::beginBatch()
{
    // Only the outermost call opens the reset; m_batchDepth counts the nested Batch objects.
    if (m_batchDepth++ == 0)
        beginResetModel();
}

void ReportListModel::endBatch()
{
    // An endBatch with no open batch is ignored, and inner ends only lower the depth.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    // Rows added during the batch were appended, so they are sorted here once, before the views
    // reload.
    if (m_sortColumn >= 0)
        applySort();
    endResetModel();
}

int ReportListModel::addRow(const QString &key, const QStringList &texts, const QString &iconName)
{
    // In a batch the sort happens once at the end.
    const bool appends = inBatch() || m_sortColumn < 0;
    const int end = size();
    // Rows with an empty key are never indexed, so they are never replaced and several may
    // coexist.
    if (!key.isEmpty()) {
        // The hash must match the current positions before it is probed.
        if (m_indexDirty)
            rebuildIndex();
        // One hash probe for the common case, a new key (fills of many rows).
        const qsizetype before = m_keyIndex.size();
        // operator[] inserts a zero slot for a new key. An unchanged hash size therefore means the
        // key already existed, and slot holds its row.
        int &slot = m_keyIndex[key];
        if (m_keyIndex.size() == before) {
            // A fresh row in the old place: nothing of the replaced one lingers.
            const int existing = slot;
            Row &row = m_rows[existing];
            // Resetting to Row{} clears the old colour, weight, check, tooltips and data before
            // the new texts and icon are set.
            row = Row{};
            row.key = key;
            row.texts = texts;
            row.iconName = iconName;
            // An empty role list tells views that every role of the row changed. The row keeps its
            // place even when the list is sorted.
            if (!inBatch())
                rowChanged(existing, {});
            return existing;
        }
        // end is right for an append. A sorted insert elsewhere marks the index dirty below, and
        // the rebuild then fixes this slot.
        slot = end; // corrected by the rebuild when the row goes elsewhere
    }

    Row row;
    row.key = key;
    row.texts = texts;
    row.iconName = iconName;

    // Only the new row's text in the sort column decides its place.
    const int pos = appends ? end : sortedPosition(texts.value(m_sortColumn));
    if (!inBatch())
        beginInsertRows(QModelIndex(), pos, pos);
    m_rows.insert(m_rows.begin() + pos, std::move(row));
    // Inserting before the end shifts every later row, so the hash goes stale.
    if (pos != end)
        m_indexDirty = true;
    if (!inBatch())
        endInsertRows();
    return pos;
}

void ReportListModel::removeRow(int row)
{
    if (!valid(row))
        return;
    if (!inBatch())
        beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    // Erasing shifts every later row; the hash is rebuilt on the next look-up.
    m_indexDirty = true;
    if (!inBatch())
        endRemoveRows();
}

void ReportListModel::clear()
{
    // Inside a batch, the outer reset already covers the clear.
    if (!inBatch())
        beginResetModel();
    // A list is mostly refilled with about as many rows as it had: spare the rehashing.
    const qsizetype keys = m_keyIndex.size();
    m_rows.clear();
    m_keyIndex.clear();
    m_keyIndex.reserve(keys);
    // An empty hash for no rows is already correct, so no rebuild is needed.
    m_indexDirty = false;
    if (!inBatch())
        endResetModel();
}

const ReportListModel::Row *ReportListModel::rowAt(int row) const
{
    // The pointer aims into m_rows and is good only until the rows next change.
    return valid(row) ? &m_rows[row] : nullptr;
}

int ReportListModel::indexOfKey(const QString &key) const
{
    // Empty keys are never indexed, so they always read as absent.
    if (key.isEmpty())
        return -1;
    // This method is const but rebuilds the cached hash.
    if (m_indexDirty)
        rebuildIndex();
    return m_keyIndex.value(key, -1);
}

void ReportListModel::rebuildIndex() const
{
    m_keyIndex.clear();
    m_keyIndex.reserve(qsizetype(m_rows.size()));
    for (int i = 0; i < size(); ++i) {
        if (!m_rows[i].key.isEmpty())
            m_keyIndex.insert(m_rows[i].key, i);
    }
    m_indexDirty = false;
}

void ReportListModel::setText(int row, int column, const QString &text)
{
    if (!valid(row) || column < 0)
        return;
    QStringList &texts = m_rows[row].texts;
    // The list is padded with empty strings up to the column. Example: setting column 3 on a row
    // with one text adds two empty texts first.
    while (texts.size() <= column)
        texts.append(QString());
    texts[column] = text;
    // The row is not moved, even when the list is sorted by this column; cellChanged sends no
    // signal for a column beyond the headers.
    cellChanged(row, column, {Qt::DisplayRole});
}

void ReportListModel::setIcon(int row, const QString &iconName)
{
    if (!valid(row))
        return;
    m_rows[row].iconName = iconName;
    cellChanged(row, 0, {Qt::DecorationRole});
}

void ReportListModel::setRowColor(int row, const QColor &color)
{
    if (!valid(row))
        return;
    m_rows[row].color = color;
    rowChanged(row, {Qt::ForegroundRole});
}

void ReportListModel::setRowBold(int row, bool bold)
{
    if (!valid(row))
        return;
    m_rows[row].bold = bold;
    rowChanged(row, {Qt::FontRole});
}

void ReportListModel::setChecked(int row, bool checked)
{
    if (!valid(row))
        return;
    m_rows[row].checked = checked;
    cellChanged(row, 0, {Qt::CheckStateRole});
}

void ReportListModel::setToolTip(int row, int column, const QString &tip)
{
    if (!valid(row) || column < 0)
        return;
    QStringList &tips = m_rows[row].toolTips;
    while (tips.size() <= column)
        tips.append(QString());
    tips[column] = tip;
    cellChanged(row, column, {Qt::ToolTipRole});
}

void ReportListModel::setRowData(int row, const QVariant &data)
{
    // No signal is sent, because row data is never shown.
    if (valid(row))
        m_rows[row].data = data;
}

void ReportListModel::rowChanged(int row, const QList<int> &roles)
{
    // With no headers there are no columns to signal.
    if (!inBatch() && columnCount() > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), roles);
}

void ReportListModel::cellChanged(int row, int column, const QList<int> &roles)
{
    if (!inBatch() && column < columnCount())
        Q_EMIT dataChanged(index(row, column), index(row, column), roles);
}

int ReportListModel::sortedPosition(const QString &text) const
{
    // After every equal row, so rows of equal text keep the order they came in.
    const int column = m_sortColumn;
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // upper_bound needs the rows already ordered by the same column and order, which sortByText
    // and applySort keep. Example: ascending rows with 1, 2, 2, 3 and a new 2 give position 3.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), text, [&](const QString &t, const Row &r) {
        const int c = compareCells(column, t, r.texts.value(column));
        return ascending ? c < 0 : c > 0;
    });
    return int(it - m_rows.begin());
}

void ReportListModel::sortByText(int column, Qt::SortOrder order)
{
    // A negative column is ignored, and the current sort state is kept.
    if (column < 0)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Inside a batch the sort is only remembered; endBatch applies it within its reset.
    if (inBatch()) {
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection and the current row, are remapped so they follow
    // their rows to their new places.
    const QModelIndexList before = persistentIndexList();
    QList<int> oldRows;
    oldRows.reserve(before.size());
    for (const QModelIndex &i : before)
        oldRows.append(i.row());

    // order0[i] is the old row that moves to position i; newRowOf is its inverse.
    std::vector<int> order0(m_rows.size());
    std::iota(order0.begin(), order0.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    std::stable_sort(order0.begin(), order0.end(), [&](int a, int b) {
        const int c = compareCells(column, m_rows[a].texts.value(column), m_rows[b].texts.value(column));
        return ascending ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (int i = 0; i < int(order0.size()); ++i) {
        sorted.push_back(std::move(m_rows[order0[i]]));
        newRowOf[order0[i]] = i;
    }
    m_rows.swap(sorted);
    m_indexDirty = true;

    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const QModelIndex &old = before.at(i);
        // Example: old rows b, a, c sorted ascending give order0 = 1, 0, 2 and newRowOf = 1, 0, 2.
        // A persistent index on old row 0 (b) moves to row 1.
        after.append(old.isValid() && oldRows.at(i) < int(newRowOf.size())
                         ? index(newRowOf[oldRows.at(i)], old.column())
                         : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReportListModel::applySort()
{
    const int column = m_sortColumn;
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // This is called from endBatch inside the reset, so no persistent indexes need remapping.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
        const int c = compareCells(column, a.texts.value(column), b.texts.value(column));
        return ascending ? c < 0 : c > 0;
    });
    m_indexDirty = true;
}

void ReportListModel::setSortKind(int column, SortKind kind)
{
    // A later call replaces the column's kind; the rows are not re-sorted.
    m_sortKinds.insert(column, kind);
}

int ReportListModel::compareCells(int column, const QString &a, const QString &b) const
{
    const SortKind kind = sortKind(column);
    if (kind == SortKind::Text)
        return m_collator.compare(a, b);
    const std::optional<double> va = cellValue(kind, a);
    const std::optional<double> vb = cellValue(kind, b);
    if (!va || !vb)
        return int(bool(va)) - int(bool(vb)); // no value before any value
    return *va < *vb ? -1 : (*vb < *va ? 1 : 0);
}

void ReportListModel::clearSort()
{
    m_sortColumn = -1;
    // No layout change is sent, because no row moves.
    m_sortOrder = Qt::AscendingOrder;
}

int ReportListModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: no row has children.
    return parent.isValid() ? 0 : size();
}

int ReportListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ReportListModel::data(const QModelIndex &index, int role) const
{
    // Views may still paint from a stale layout while a batch is open.
    if (!index.isValid() || !valid(index.row()) || index.column() >= columnCount())
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Accessibility reads the same text; value() gives an empty string for a column the row
        // has no text for.
        return row.texts.value(column);
    case Qt::DecorationRole:
        if (column == 0 && !row.iconName.isEmpty())
            return m_icons.value(row.iconName);
        return {};
    case Qt::AccessibleDescriptionRole:
        if (column == 0 && !row.iconName.isEmpty() && m_iconDescriptions.contains(row.iconName))
            return m_iconDescriptions.value(row.iconName);
        return {};
    case Qt::ToolTipRole: {
        const QString tip = row.toolTips.value(column);
        // An empty tip gives no tooltip at all.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::ForegroundRole:
        // An invalid colour leaves the view's default text colour.
        return row.color.isValid() ? QVariant(QBrush(row.color)) : QVariant();
    case Qt::FontRole:
        if (row.bold) {
            // Only the weight is set, so the rest resolves from the view's font.
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::CheckStateRole:
        if (m_checkable && column == 0)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool ReportListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !m_checkable || index.column() != 0 || !valid(index.row()))
        return false;
    // Only check-state edits of column 0 on a checkable list are accepted; cell text cannot be
    // edited through the view.
    const bool checked = value.toInt() == Qt::Checked;
    const int row = index.row();
    // Setting the same state again succeeds without sending any signal.
    if (m_rows[row].checked == checked)
        return true;
    m_rows[row].checked = checked;
    cellChanged(row, 0, {Qt::CheckStateRole});
    // userCheckToggled is sent only here, for a view edit; setChecked never sends it.
    Q_EMIT userCheckToggled(row, checked);
    return true;
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only column 0 gets a check box, and only while the list is checkable.
    if (m_checkable && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    // Other roles and vertical headers fall back to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace orvane
