/*
 * Lays out a tab bar whose captions end in a count, choosing between one and two text lines and
 * shortening only the words before the count. On resize, and after each change of the tab layout,
 * chooseLines compares the summed one-line hints with the bar's width and sets m_twoLines.
 * tabSizeHint and minimumTabSizeHint then size each tab from that choice, and initStyleOption
 * builds the text that is painted. When a layout change flips the choice, one further layout is
 * queued for after the present pass, and m_relayoutPending stops it being queued twice.
 */
#include "foundation/ui/CountedTabBar.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionTab>

namespace orvane {

namespace {

// Splits "Caption (12)" into "Caption" and " (12)"; a caption without a count has no suffix.
std::pair<QString, QString> splitCount(const QString &caption)
{
    // Matches optional spaces, a parenthesised number and trailing spaces at the very end. For
    // "Pedidos Pendentes (6)" the match starts at the space before "(". Static, so the pattern is
    // compiled once.
    static const QRegularExpression count(QStringLiteral("\\s*\\(\\d+\\)\\s*$"));
    const QRegularExpressionMatch m = count.match(caption);
    if (!m.hasMatch())
        return {caption, QString()};
    // The suffix keeps its leading space, so base + suffix gives back the caption exactly.
    return {caption.left(m.capturedStart()), caption.mid(m.capturedStart())};
}

// Used by minimumTabSizeHint: the narrowest form of a caption is these letters, an ellipsis and
// the count.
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

// A caption that fits is returned unchanged. Otherwise the count's width is set aside and only the
// base is elided into what is left. When the count alone is wider than width, the result is still
// wider than width.
QString CountedTabBar::fitCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    const auto [base, suffix] = splitCount(caption);
    const int room = width - metrics.horizontalAdvance(suffix);
    // Clamped because room is negative when the suffix alone exceeds width.
    QString shortBase = metrics.elidedText(base, Qt::ElideRight, std::max(0, room));
    // elidedText can give an empty string when not even an ellipsis fits; a lone ellipsis keeps a
    // sign that words were cut off.
    if (shortBase.isEmpty() && !base.isEmpty())
        shortBase = QStringLiteral("…");
    return shortBase + suffix;
}

// Tries every space in the base as a break and keeps the break whose wider line is narrowest. A
// break is taken only if it is strictly narrower than the whole caption. "Pedidos Pendentes (6)"
// becomes "Pedidos" and "Pendentes (6)".
QString CountedTabBar::twoLines(const QString &caption, const QFontMetrics &metrics)
{
    const auto [base, suffix] = splitCount(caption);
    QString best = caption;
    int bestWidth = metrics.horizontalAdvance(caption);
    for (qsizetype at = base.indexOf(u' '); at > 0; at = base.indexOf(u' ', at + 1)) {
        const QString first = base.left(at).trimmed();
        const QString second = base.mid(at + 1).trimmed() + suffix;
        const int wider = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (wider < bestWidth) {
            bestWidth = wider;
            best = first + u'\n' + second;
        }
    }
    return best;
}

namespace {
// Each line is measured on its own, and the widest one is kept.
int widestLine(const QString &text, const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}
} // namespace

// In two-line mode, the one-line caption's width inside the base hint is swapped for the widest
// two-line line plus slack. The style's padding stays in the hint. One line spacing is added for
// the second line, even for a one-word caption.
QSize CountedTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (!m_twoLines)
        return size;
    const QFontMetrics metrics = fontMetrics();
    const QString caption = tabText(index);
    // A few pixels more: a line that fits to the pixel would still be shortened.
    constexpr int kSlack = 4;
    size.setWidth(size.width() - metrics.horizontalAdvance(caption) +
                  widestLine(twoLines(caption, metrics), metrics) + kSlack);
    size.setHeight(size.height() + metrics.lineSpacing());
    return size;
}

// Starts from the full hint and subtracts the width saved by the narrowest form. The height is
// unchanged, and nothing is subtracted when that form is no narrower.
QSize CountedTabBar::minimumTabSizeHint(int index) const
{
    QSize size = tabSizeHint(index);
    const QString caption = tabText(index);
    const auto [base, suffix] = splitCount(caption);
    const QString least = base.left(kKeptLetters) + QStringLiteral("…") + suffix;
    const QFontMetrics metrics = fontMetrics();
    const int shown =
        m_twoLines ? widestLine(twoLines(caption, metrics), metrics) : metrics.horizontalAdvance(caption);
    const int saved = shown - metrics.horizontalAdvance(least);
    if (saved > 0)
        size.setWidth(size.width() - saved);
    return size;
}

void CountedTabBar::initStyleOption(QStyleOptionTab *option, int tabIndex) const
{
    QTabBar::initStyleOption(option, tabIndex);
    // The style's text area for this tab. Every width limit below is measured against it.
    const QRect textRect = style()->subElementRect(QStyle::SE_TabBarTabText, option, this);
    const QString caption = tabText(tabIndex);
    if (!m_twoLines) {
        option->text = fitCaption(caption, option->fontMetrics, textRect.width());
        return;
    }
    // All lines but the last are elided plainly. The last line goes through fitCaption, so the
    // count on it stays whole.
    QStringList lines = twoLines(caption, option->fontMetrics).split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (option->fontMetrics.horizontalAdvance(lines[i]) > textRect.width())
            lines[i] = option->fontMetrics.elidedText(lines[i], Qt::ElideRight, textRect.width());
    }
    lines.last() = fitCaption(lines.last(), option->fontMetrics, textRect.width());
    option->text = lines.join(u'\n');
}

// Uses the base class's hints rather than the override, so the answer does not depend on the
// current m_twoLines.
bool CountedTabBar::oneLineFits() const
{
    int wanted = 0;
    for (int i = 0; i < count(); ++i)
        wanted += QTabBar::tabSizeHint(i).width();
    return wanted <= width();
}

bool CountedTabBar::chooseLines()
{
    const bool twoLines = !oneLineFits();
    if (twoLines == m_twoLines)
        return false;
    m_twoLines = twoLines;
    updateGeometry(); // the bar's height changes with it
    return true;
}

void CountedTabBar::relayoutLater()
{
    if (m_relayoutPending)
        return;
    // Once the present layout of the tabs is over.
    m_relayoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relayoutPending = false;
            setElideMode(elideMode()); // lays the tabs out anew
        },
        Qt::QueuedConnection);
}

// Newlines become spaces before comparing. A two-line caption broken at a single space therefore
// equals the caption, gets no tooltip, and only a really shortened tab gets one.
void CountedTabBar::nameShortenedTabs()
{
    for (int i = 0; i < count(); ++i) {
        const QString caption = tabText(i);
        QString shown = shownText(i);
        shown.replace(u'\n', u' ');
        setTabToolTip(i, shown == caption ? QString() : caption);
        setAccessibleTabName(i, caption);
    }
}

void CountedTabBar::resizeEvent(QResizeEvent *event)
{
    // Chosen before the tabs are laid out for the new width.
    chooseLines();
    QTabBar::resizeEvent(event);
}

void CountedTabBar::tabLayoutChange()
{
    // The layout that just ran used the old choice, so a flipped choice needs one more layout.
    QTabBar::tabLayoutChange();
    // A caption's count grew or shrank.
    if (chooseLines())
        relayoutLater();
    nameShortenedTabs();
}

// Runs the same initStyleOption that painting uses, so the result is what the tab really shows.
QString CountedTabBar::shownText(int index) const
{
    QStyleOptionTab option;
    initStyleOption(&option, index);
    return option.text;
}

} // namespace orvane
