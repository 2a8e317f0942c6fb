/*
 * Splash window shown while a reconnection is tried: a half-second timer animates the caption with
 * dots, and two white clickable labels placed above the splash content minimize the window and
 * then either minimize or cancel through ParentObjForm.
 */
#include "reporter/frmSQL.h"

#include "foundation/ui/ClickableLabel.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

frmSQL::frmSQL(QWidget *parent) : SplashWindow(kTag, parent)
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SQL Server Connection"));

    auto *Label2 = new ClickableLabel(QStringLiteral("Minimizar"), this, false);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto *Label3 = new ClickableLabel(QStringLiteral("Cancelar"), this, false);
    Label3->setObjectName(QStringLiteral("Label3"));
    for (QLabel *link : {static_cast<QLabel *>(Label2), static_cast<QLabel *>(Label3)}) {
        QPalette light = link->palette();
        light.setColor(QPalette::WindowText, Qt::white);
        link->setPalette(light);
    }
    auto *links = new QHBoxLayout;
    links->addStretch();
    links->addWidget(Label2);
    links->addWidget(Label3);
    // Index 0 puts the links row above whatever the base layout already holds.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, links);

    connect(Label2, &ClickableLabel::clicked, this, &frmSQL::Label2_Click);
    connect(Label3, &ClickableLabel::clicked, this, &frmSQL::Label3_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &frmSQL::animate);
    Timer1->start(kTickMs);
}

frmSQL::~frmSQL() = default;

void frmSQL::animate()
{
    // The counter cycles 0 to 5: ticks 0 to 4 show the tag with 0 to 4 dots, and tick 5 leaves the
    // four-dot caption up one more tick before it resets to none.
    if (m_counter < 5)
        setCaption(kTag + QString(m_counter, QLatin1Char('.')));
    m_counter = (m_counter + 1) % 6;
}

void frmSQL::Label2_Click()
{
    showMinimized();
    ParentObjForm.minimize();
}

void frmSQL::Label3_Click()
{
    showMinimized();
    ParentObjForm.cancelConnection();
}

} // namespace orvane
