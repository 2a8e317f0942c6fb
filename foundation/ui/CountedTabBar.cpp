#include "foundation/ui/CountedTabBar.h"

#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionTab>

namespace orvane {

namespace {

// Splits "Caption (12)" into "Caption" and " (12)"; a caption without a count has no suffix.
std::pair<QString, QString> splitCount(const QString &caption)
{
    static const QRegularExpression count(QStringLiteral("\\s*\\(\\d+\\)\\s*$"));
    const QRegularExpressionMatch m = count.match(caption);
    if (!m.hasMatch())
        return {caption, QString()};
    return {caption.left(m.capturedStart()), caption.mid(m.capturedStart())};
}

constexpr int kKeptLetters = 3; // a shortened caption still starts recognisably

} // namespace

CountedTabBar::CountedTabBar(QWidget *parent) : QTabBar(parent)
{
    // Tabs shrink to fit; the captions are shortened here, so the style's own eliding
    // (which would cut the count) never comes into play.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setExpanding(false);
}

QString CountedTabBar::fitCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    const auto [base, suffix] = splitCount(caption);
    const int room = width - metrics.horizontalAdvance(suffix);
    QString shortBase = metrics.elidedText(base, Qt::ElideRight, std::max(0, room));
    if (shortBase.isEmpty() && !base.isEmpty())
        shortBase = QStringLiteral("…");
    return shortBase + suffix;
}

QSize CountedTabBar::minimumTabSizeHint(int index) const
{
    QSize size = tabSizeHint(index);
    const QString caption = tabText(index);
    const auto [base, suffix] = splitCount(caption);
    const QString least = base.left(kKeptLetters) + QStringLiteral("…") + suffix;
    const QFontMetrics metrics = fontMetrics();
    const int saved = metrics.horizontalAdvance(caption) - metrics.horizontalAdvance(least);
    if (saved > 0)
        size.setWidth(size.width() - saved);
    return size;
}

void CountedTabBar::initStyleOption(QStyleOptionTab *option, int tabIndex) const
{
    QTabBar::initStyleOption(option, tabIndex);
    const QRect textRect = style()->subElementRect(QStyle::SE_TabBarTabText, option, this);
    option->text = fitCaption(tabText(tabIndex), option->fontMetrics, textRect.width());
}

QString CountedTabBar::shownText(int index) const
{
    QStyleOptionTab option;
    initStyleOption(&option, index);
    return option.text;
}

} // namespace orvane
