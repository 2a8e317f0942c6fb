#include "foundation/ui/KeptWindowSize.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/ui/ColumnLayout.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace orvane {

KeptWindowSize::KeptWindowSize(QWidget *window, const QString &valueName, std::function<QString()> user)
    : QObject(window), m_window(window), m_valueName(valueName), m_user(std::move(user))
{
    window->installEventFilter(this);
}

void KeptWindowSize::restore()
{
    QSize size = m_window->sizeHint();
    const QString user = m_user();
    if (!user.isEmpty()) {
        const QStringList kept = ObterValorString(ColumnLayout::userKey(user), m_valueName, QString())
                                     .value_or(QString())
                                     .split(QLatin1Char('x'));
        if (kept.size() == 2 && kept.at(0).toInt() > 0 && kept.at(1).toInt() > 0)
            size = QSize(kept.at(0).toInt(), kept.at(1).toInt());
    }
    // The text boxes give way on a low screen rather than the buttons going off it.
    if (const QScreen *screen = m_window->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    m_window->resize(size.expandedTo(m_window->minimumSizeHint()));
    m_openedSize = m_window->size();
}

bool KeptWindowSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous()) {
        const QString user = m_user();
        // Only a size the user gave it: another window left as it opened keeps the user's.
        if (!user.isEmpty() && m_window->size() != m_openedSize)
            DefinirValorString(ColumnLayout::userKey(user), m_valueName,
                               QStringLiteral("%1x%2").arg(m_window->width()).arg(m_window->height()));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane
