#include "requests/HeaderBand.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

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

} // namespace orvane
