/*
 * Base of the reconnect splashes: a fixed 420 by 150 frameless tool window, kept on top and
 * painted with a vertical blue gradient under one white centred caption. It deletes itself when
 * closed. It can also arm a single-shot timer to close itself, and it centres itself each time it
 * is shown.
 */
#include "reporter/SplashWindow.h"

#include "reporter/WindowPlacement.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

SplashWindow::SplashWindow(const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Because the window deletes itself on close, holders keep it through a QPointer, as Reporter
    // does.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(420, 150);

    Label1 = new QLabel(caption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(QFont(QStringLiteral("Arial"), 18));
    QPalette light = Label1->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(light);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(Label1);
    layout->addStretch();
}

SplashWindow::~SplashWindow() = default;

QString SplashWindow::caption() const
{
    return Label1->text();
}

void SplashWindow::setCaption(const QString &text)
{
    Label1->setText(text);
}

void SplashWindow::closeAfter(int ms)
{
    // Each call makes another timer owned by the window and deleted with it; Timer2 keeps only the
    // latest.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &QWidget::close);
    Timer2->start(ms);
}

void SplashWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The gradient runs from top to bottom over the current height.
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    background.setColorAt(1, QColor(0x0B, 0x25, 0x3F));
    p.fillRect(rect(), background);
}

void SplashWindow::showEvent(QShowEvent *event)
{
    // Centring on every show uses the window's size at that moment.
    centreOnScreen(this);
    QWidget::showEvent(event);
}

} // namespace orvane
