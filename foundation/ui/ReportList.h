#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QTreeView>
#include <memory>

#include "foundation/ui/SortKind.h"

namespace orvane {

class ReportListModel;

// The report-style list of the windows: rows with a string key (O(1) look-up), one
// small icon in the first cell chosen by name from an icon set, per-row colour and
// bold, optional check boxes, hidden cells (columns of width 0 or hidden), tooltips,
// sort by a column's text, and the selection kept by key across refills.
// Rows are addressed by their current visual position (0-based). Out-of-range rows read
// as empty and are ignored by the setters.
class ReportList : public QTreeView {
    Q_OBJECT

public:
    // Opens a batch for a scope, so a fill that fails half-way still ends it.
    class Batch {
    public:
        explicit Batch(ReportList &list) : m_list(list) { m_list.beginBatch(); }
        ~Batch() { m_list.endBatch(); }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ReportList &m_list;
    };

    explicit ReportList(QWidget *parent = nullptr);
    ~ReportList() override;

    void setColumns(const QStringList &headers);
    int columnCount() const;
    QString headerText(int column) const;

    // Icons selected by name with setIcon / addRow.
    void setIconSet(const QHash<QString, QIcon> &icons);
    // What assistive technology reads for an icon.
    void setIconDescription(const QString &iconName, const QString &description);
    void setCheckable(bool on);
    bool isCheckable() const;

    // Bulk changes: the view is told once at the end (for lists of 100 000 rows).
    void beginBatch();
    void endBatch();

    // Appends a row; returns its position. Keys are unique: an existing key is replaced in place
    // (texts and icon as given, colour, weight, check, tooltips and data back to defaults).
    // While the list is sorted the row goes to its place in the order (at endBatch in a batch).
    int addRow(const QString &key, const QStringList &texts, const QString &iconName = QString());
    void removeRow(int row);
    void clear();
    int rowCount() const;

    int indexOfKey(const QString &key) const; // -1 when absent
    QString keyAt(int row) const;

    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    QString iconName(int row) const;
    void setIcon(int row, const QString &iconName);
    void setRowColor(int row, const QColor &color); // invalid colour = default
    QColor rowColor(int row) const;
    void setRowBold(int row, bool bold);
    bool rowBold(int row) const;
    void setChecked(int row, bool checked); // does not emit rowCheckToggled
    bool isChecked(int row) const;
    void setToolTip(int row, int column, const QString &tip);
    using QWidget::setToolTip;
    void setRowData(int row, const QVariant &data); // hidden value kept with the row
    QVariant rowData(int row) const;

    // Selection (single row).
    int currentRow() const; // -1 when none
    void setCurrentRow(int row);
    QString selectedKey() const;
    bool selectKey(const QString &key); // false when the key is absent (selection unchanged)
    void clearSelectionRow();

    // How a column compares: text, or by value for numbers, durations and dates.
    void setColumnSortKind(int column, SortKind kind);
    // Sorts rows by a column (stable; by its sort kind, text by default) and shows the
    // header's arrow. The list stays in that order through later additions until clearSort().
    void sortByText(int column, Qt::SortOrder order);
    void clearSort();
    int sortColumn() const; // -1 when not sorted
    Qt::SortOrder sortOrder() const;
    // When on, a header click sorts by that column (toggling the order on a second click).
    void setSortOnHeaderClick(bool on);

Q_SIGNALS:
    void rowActivated(int row);                                  // double-click or Enter
    void rowClicked(int row);                                    // mouse press on a row (item-click flag)
    void mouseReleased(Qt::MouseButton button);                  // every mouse-button release
    void contextMenuRequested(int row, const QPoint &globalPos); // row -1 when no row under the pointer
    void currentRowChanged(int row);
    void rowCheckToggled(int row, bool checked); // the user ticked or unticked a box
    void headerClicked(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int rowAtPos(const QPoint &viewportPos) const;

    std::unique_ptr<ReportListModel> m_model;
    bool m_sortOnHeaderClick = false;
};

} // namespace orvane
