#pragma once

#include <QTabBar>

namespace orvane {

// A tab bar whose captions end in a count, "Pedidos Pendentes (6)". When the tabs do not
// fit on one line, each caption goes on two lines, the count on the second; only when
// even that does not fit are the words shortened, the count always kept whole, so every
// tab and its count are seen without scroll arrows. The tab's own text stays the full
// caption, and a shortened one is read whole in its tooltip and its accessible name.
class CountedTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit CountedTabBar(QWidget *parent = nullptr);

    // The caption as the tab shows it at its present width (lines apart by "\n").
    QString shownText(int index) const;
    // Caption shortened to width pixels, its count kept ("Pedidos Pen… (6)").
    static QString fitCaption(const QString &caption, const QFontMetrics &metrics, int width);
    // The caption on two lines, broken where the wider line is narrowest; the count stays
    // on the second. A caption of one word stays one line.
    static QString twoLines(const QString &caption, const QFontMetrics &metrics);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void initStyleOption(QStyleOptionTab *option, int tabIndex) const override;
    void resizeEvent(QResizeEvent *event) override;
    void tabLayoutChange() override;

private:
    bool oneLineFits() const;
    // True when the choice between one line and two changed.
    bool chooseLines();
    void relayoutLater();
    void nameShortenedTabs();

    bool m_twoLines = false;
    bool m_relayoutPending = false;
};

} // namespace orvane
