#pragma once

#include <QTabBar>

namespace orvane {

// A tab bar whose captions end in a count, "Pedidos Pendentes (6)". When the tabs do not
// fit, the caption's words are shortened and the count always stays whole, so every tab
// and its count are seen without scroll arrows. The tab's own text stays the full caption.
class CountedTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit CountedTabBar(QWidget *parent = nullptr);

    // The caption as the tab shows it at its present width.
    QString shownText(int index) const;
    // Caption shortened to width pixels, its count kept ("Pedidos Pen… (6)").
    static QString fitCaption(const QString &caption, const QFontMetrics &metrics, int width);

protected:
    QSize minimumTabSizeHint(int index) const override;
    void initStyleOption(QStyleOptionTab *option, int tabIndex) const override;
};

} // namespace orvane
