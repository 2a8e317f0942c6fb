/*
 * For each column with a share, keeps a width in twips. apply grows or shrinks that width by share
 * × delta and then rounds it to pixels. A header resize that apply did not make resets the width
 * to what the user left.
 */
#include "mainwindow/ColumnShares.h"

#include "foundation/ui/Twips.h"

#include <QHeaderView>
#include <cmath>

namespace orvane {

ColumnShares::ColumnShares(QHeaderView *header) : QObject(header), m_header(header)
{
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { syncFromHeader(column, newSize); });
}

void ColumnShares::setShare(int column, double fraction)
{
    m_shares.insert(column, fraction);
    m_twips.insert(column, m_header->sectionSize(column) * kTwipsPerPixel);
}

void ColumnShares::apply(int deltaTwips)
{
    if (deltaTwips == 0)
        return;
    // Set so that the sectionResized calls raised by this loop's own resizeSection do not
    // overwrite the exact twips with rounded ones.
    m_applying = true;
    for (auto it = m_shares.cbegin(); it != m_shares.cend(); ++it) {
        double &twips = m_twips[it.key()];
        twips += it.value() * deltaTwips;
        // A list narrower than its columns' shares shows them closed, not negative.
        const int px = int(std::lround(std::max(0.0, twips) / kTwipsPerPixel));
        m_header->resizeSection(it.key(), px);
    }
    m_applying = false;
}

double ColumnShares::widthTwips(int column) const
{
    return m_twips.value(column);
}

void ColumnShares::syncFromHeader(int column, int newSize)
{
    if (m_applying || !m_shares.contains(column))
        return;
    m_twips.insert(column, newSize * kTwipsPerPixel);
}

} // namespace orvane
