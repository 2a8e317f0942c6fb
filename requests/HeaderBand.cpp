#include "requests/HeaderBand.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QSpacerItem>

namespace orvane {

void styleBandLabel(QLabel *label)
{
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
}

QFrame *makeHeaderBand(QWidget *parent, const QString &text, QLabel **label)
{
    auto *band = new QFrame(parent);
    band->setObjectName(QStringLiteral("HeaderBand"));
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    pal.setColor(QPalette::Window, QColor(192, 0, 0));
    band->setPalette(pal);
    auto *layout = new QHBoxLayout(band);
    if (!text.isNull() || label) {
        auto *caption = new QLabel(text, band);
        styleBandLabel(caption);
        layout->addWidget(caption);
        if (label)
            *label = caption;
    }
    return band;
}

int titleWidth(const QWidget *window)
{
    // Title bars draw in bold on most desktops; the icon and the close button take the rest.
    QFont font = window->font();
    font.setBold(true);
    constexpr int kTitleBarExtras = 140;
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarExtras;
}

void keepTitleWhole(QWidget *window)
{
    // A spacer rather than a minimum width: a layout with a fixed size sets the width itself.
    if (QLayout *layout = window->layout())
        layout->addItem(new QSpacerItem(titleWidth(window), 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
}

} // namespace orvane
