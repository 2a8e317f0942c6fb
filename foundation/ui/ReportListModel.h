#pragma once

#include <QAbstractTableModel>
#include <QCollator>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <vector>

#include "foundation/ui/SortKind.h"

namespace orvane {

// The rows behind a ReportList. Rows are kept in display order; the key index is
// rebuilt lazily, so a run of removals or a sort costs one pass, not one per row.
// Out-of-range rows read as empty and are ignored by the setters.
class ReportListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Row {
        QString key;
        QStringList texts; // may hold more cells than there are columns (hidden cells)
        QString iconName;
        QStringList toolTips; // per cell, empty when none was set
        QVariant data;
        QColor color; // invalid = the view's text colour
        bool bold = false;
        bool checked = false;
    };

    explicit ReportListModel(QObject *parent = nullptr);
    ~ReportListModel() override;

    void setHeaders(const QStringList &headers);
    const QStringList &headers() const { return m_headers; }

    void setIconSet(const QHash<QString, QIcon> &icons);
    // Read to assistive technology in place of the picture.
    void setIconDescription(const QString &iconName, const QString &description);
    void setCheckable(bool on);
    bool isCheckable() const { return m_checkable; }

    // Between the two, changes are made silently and the views get one reset.
    void beginBatch();
    void endBatch();
    bool inBatch() const { return m_batchDepth > 0; }

    int addRow(const QString &key, const QStringList &texts, const QString &iconName);
    void removeRow(int row);
    void clear();
    int size() const { return int(m_rows.size()); }
    const Row *rowAt(int row) const;

    int indexOfKey(const QString &key) const;

    void setText(int row, int column, const QString &text);
    void setIcon(int row, const QString &iconName);
    void setRowColor(int row, const QColor &color);
    void setRowBold(int row, bool bold);
    void setChecked(int row, bool checked); // programmatic: no userCheckToggled
    void setToolTip(int row, int column, const QString &tip);
    void setRowData(int row, const QVariant &data);

    void setSortKind(int column, SortKind kind);
    SortKind sortKind(int column) const { return m_sortKinds.value(column, SortKind::Text); }

    // Stable order by the column's sort kind; empty cells and cells that read as no value
    // come first going up. Kept through later additions until clearSort().
    void sortByText(int column, Qt::SortOrder order);
    void clearSort();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Only for changes that came through the view (the user ticked or unticked).
    void userCheckToggled(int row, bool checked);

private:
    bool valid(int row) const { return row >= 0 && row < int(m_rows.size()); }
    void rowChanged(int row, const QList<int> &roles);
    void cellChanged(int row, int column, const QList<int> &roles);
    void rebuildIndex() const;
    int sortedPosition(const QString &text) const;
    // < 0, 0, > 0 as a sorts before, with or after b in ascending order of the column.
    int compareCells(int column, const QString &a, const QString &b) const;
    void applySort();

    std::vector<Row> m_rows;
    QStringList m_headers;
    QHash<QString, QIcon> m_icons;
    QHash<QString, QString> m_iconDescriptions;
    mutable QHash<QString, int> m_keyIndex;
    mutable bool m_indexDirty = false;
    bool m_checkable = false;
    QCollator m_collator;
    int m_batchDepth = 0;
    QHash<int, SortKind> m_sortKinds;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace orvane
