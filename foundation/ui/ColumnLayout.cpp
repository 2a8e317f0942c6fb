#include "foundation/ui/ColumnLayout.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/ui/ReportList.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

namespace orvane {

namespace {

constexpr int kMinShareWidth = 60; // a free text column never closes below this
constexpr int kCellMargins = 20;   // the cell's padding and the sort arrow's room
constexpr int kIconRoom = 22;      // the first column carries the row's icon

QString valueName(const QString &list)
{
    return QStringLiteral("Colunas_") + list;
}

} // namespace

ColumnLayout::ColumnLayout(ReportList *list, const QString &name) : QObject(list), m_list(list), m_name(name)
{
    QHeaderView *header = list->header();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            m_alwaysHidden.insert(c);
    }
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(false); // the icon and the key stay in front
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    m_defaultOrder = header->saveState();
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = headerMenu(m_list);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->header()->viewport()->mapToGlobal(at));
    });
    connect(header, &QHeaderView::sectionResized, this, [this] { changedByUser(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { changedByUser(); });
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] {
        if (!m_applying)
            save(); // the sort alone does not make the widths the user's
    });
    m_viewport = list->viewport();
    m_viewport->installEventFilter(this);
    // A column that empties or fills changes the default layout.
    if (QAbstractItemModel *model = list->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            if (!m_narrowWhenEmpty.isEmpty())
                scheduleFit();
        });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
            if (!m_narrowWhenEmpty.isEmpty())
                scheduleFit();
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            if (!m_narrowWhenEmpty.isEmpty())
                scheduleFit();
        });
    }
}

QString ColumnLayout::userKey(const QString &user)
{
    QString name = user;
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return kKeyOrvane + QStringLiteral("\\Utilizadores\\") + name;
}

void ColumnLayout::setFixed(int column, const QString &sample)
{
    m_fixed.insert(column, sample);
}

void ColumnLayout::setShare(int column, double weight)
{
    m_shares.insert(column, weight);
}

void ColumnLayout::setNarrowWhenEmpty(int column)
{
    m_narrowWhenEmpty.insert(column);
}

bool ColumnLayout::emptyColumn(int column) const
{
    // An empty list says nothing: its columns keep their room for the rows to come.
    const int rows = m_list->rowCount();
    if (rows == 0)
        return false;
    for (int row = 0; row < rows; ++row) {
        if (!m_list->text(row, column).trimmed().isEmpty())
            return false;
    }
    return true;
}

int ColumnLayout::captionWidth(int column) const
{
    // What the header needs for the whole caption and its sort arrow.
    return m_list->header()->sectionSizeHint(column);
}

void ColumnLayout::scheduleFit()
{
    if (!m_default || m_fitPending)
        return;
    // After the window has finished its own resize or the list its filling, so that a share
    // of the window's growth given to the columns meanwhile is replaced.
    m_fitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitPending = false;
            if (m_default)
                applyDefault();
        },
        Qt::QueuedConnection);
}

void ColumnLayout::setUser(const QString &user)
{
    m_user = user;
    const QString stored =
        m_user.isEmpty()
            ? QString()
            : ObterValorString(userKey(m_user), valueName(m_name), QString()).value_or(QString());
    if (!stored.isEmpty() && restore(QByteArray::fromBase64(stored.toLatin1())))
        return;
    m_applying = true;
    m_list->header()->restoreState(m_defaultOrder);
    m_applying = false;
    m_list->clearSort();
    m_default = true;
    applyDefault();
}

bool ColumnLayout::restore(const QByteArray &state)
{
    QHeaderView *header = m_list->header();
    m_applying = true;
    const bool ok = header->restoreState(state);
    for (int c : m_alwaysHidden)
        header->setSectionHidden(c, true);
    header->setSectionsMovable(true);
    m_applying = false;
    if (!ok)
        return false;
    m_default = false;
    if (header->isSortIndicatorShown())
        m_list->sortByText(header->sortIndicatorSection(), header->sortIndicatorOrder());
    else
        m_list->clearSort();
    return true;
}

void ColumnLayout::save() const
{
    if (m_user.isEmpty())
        return;
    DefinirValorString(userKey(m_user), valueName(m_name),
                       QString::fromLatin1(m_list->header()->saveState().toBase64()));
}

void ColumnLayout::reset()
{
    m_applying = true;
    m_list->header()->restoreState(m_defaultOrder);
    for (int c = 0; c < m_list->header()->count(); ++c)
        m_list->header()->setSectionHidden(c, m_alwaysHidden.contains(c));
    m_applying = false;
    m_list->clearSort();
    m_default = true;
    applyDefault();
    if (!m_user.isEmpty())
        DefinirValorString(userKey(m_user), valueName(m_name), QString());
}

void ColumnLayout::applyDefault()
{
    // Room is kept for a vertical scroll bar, so that a longer list does not push the last
    // column off-screen.
    const QScrollBar *bar = m_list->verticalScrollBar();
    const int width =
        m_list->viewport()->width() -
        (bar->isVisible() ? 0 : m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
    if (!m_list->isVisible() || width <= 0)
        return; // laid out when the list first shows
    QHeaderView *header = m_list->header();
    QFont bold = m_list->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    m_applying = true;
    int used = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || m_shares.contains(c))
            continue;
        if (m_fixed.contains(c)) {
            const int caption =
                std::max(metrics.horizontalAdvance(m_list->headerText(c)) + kCellMargins, captionWidth(c));
            const int content = metrics.horizontalAdvance(m_fixed.value(c)) + kCellMargins;
            const bool empty = m_narrowWhenEmpty.contains(c) && emptyColumn(c);
            header->resizeSection(c,
                                  (empty ? caption : std::max(content, caption)) + (c == 0 ? kIconRoom : 0));
        }
        used += header->sectionSize(c);
    }
    const int left = std::max(0, width - used);
    // Shared by weight, except that each free text keeps at least its whole caption: a
    // column below that is held there and the others share the rest by their weights.
    QHash<int, int> least;
    for (auto it = m_shares.cbegin(); it != m_shares.cend(); ++it) {
        if (!header->isSectionHidden(it.key()))
            least.insert(it.key(), std::max(kMinShareWidth, captionWidth(it.key())));
    }
    QHash<int, int> held;
    // The room the columns not held share, and the sum of their weights.
    const auto unheld = [&] {
        std::pair<int, double> out{left, 0.0};
        for (auto it = least.cbegin(); it != least.cend(); ++it) {
            if (held.contains(it.key()))
                out.first -= held.value(it.key());
            else
                out.second += m_shares.value(it.key());
        }
        return out;
    };
    for (bool changed = true; changed;) {
        changed = false;
        const auto [room, free] = unheld();
        for (auto it = least.cbegin(); it != least.cend() && free > 0; ++it) {
            if (!held.contains(it.key()) && room * m_shares.value(it.key()) / free < it.value()) {
                held.insert(it.key(), it.value());
                changed = true;
            }
        }
    }
    const auto [room, free] = unheld();
    for (auto it = least.cbegin(); it != least.cend(); ++it) {
        int size = it.value();
        if (held.contains(it.key()))
            size = held.value(it.key());
        else if (free > 0)
            size = int(std::floor(std::max(0, room) * m_shares.value(it.key()) / free));
        header->resizeSection(it.key(), size);
    }
    m_applying = false;
}

void ColumnLayout::changedByUser()
{
    if (m_applying)
        return;
    // A width or place the program set (the window's growth) is not the user's choice;
    // one made in the header is.
    if (!m_list->header()->underMouse() && !m_list->header()->hasFocus())
        return;
    m_default = false;
    save();
}

QMenu *ColumnLayout::headerMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnColunas"));
    QHeaderView *header = m_list->header();
    for (int c = 0; c < header->count(); ++c) {
        if (m_alwaysHidden.contains(c) || c == 0)
            continue;
        QAction *a = menu->addAction(m_list->headerText(c));
        a->setCheckable(true);
        a->setChecked(!header->isSectionHidden(c));
        connect(a, &QAction::toggled, this, [this, c](bool shown) {
            m_list->header()->setSectionHidden(c, !shown);
            if (m_default)
                applyDefault();
            save();
        });
    }
    menu->addSeparator();
    QAction *reset = menu->addAction(resetCaption());
    reset->setObjectName(QStringLiteral("mnColunasRepor"));
    connect(reset, &QAction::triggered, this, &ColumnLayout::reset);
    return menu;
}

bool ColumnLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        scheduleFit(); // the default layout fits the list at every width
    return QObject::eventFilter(watched, event);
}

} // namespace orvane
