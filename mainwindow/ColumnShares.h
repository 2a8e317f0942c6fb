#pragma once

#include <QHash>
#include <QObject>

class QHeaderView;

namespace orvane {

// Gives columns of a list their share of the window's width change. Widths are kept in
// twips so that many small resizes do not drift by rounding to pixels; a column dragged
// by the user starts again from what the user left.
class ColumnShares : public QObject {
    Q_OBJECT

public:
    explicit ColumnShares(QHeaderView *header);

    void setShare(int column, double fraction);
    // Adds fraction × deltaTwips to each column that has a share.
    void apply(int deltaTwips);
    double widthTwips(int column) const;

private:
    void syncFromHeader(int column, int newSize);

    QHeaderView *m_header;
    QHash<int, double> m_shares;
    QHash<int, double> m_twips;
    bool m_applying = false;
};

} // namespace orvane
