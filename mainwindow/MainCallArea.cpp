/*
 * Builds the call log's controls as children of the window and hands back a layout for them; this
 * object holds only their wiring. Two layout helpers are attached to the list, and each gives
 * column 2 the whole share. When the focus leaves either day picker, the event filter reports it
 * as daysLeft. The area starts out as if the main link were down, until showLinkUp(true) is
 * called.
 */
#include "mainwindow/MainCallArea.h"

#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/ReportList.h"
#include "foundation/ui/SortKind.h"
#include "mainwindow/ColumnShares.h"
#include "mainwindow/MainControls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

MainCallArea::MainCallArea(QWidget *window) : QObject(window)
{
    m_Label7 = makeMainLabel("Label7", QStringLiteral("Serviço Telefónico:"), window);
    m_FXTel = new QCheckBox(QStringLiteral("Ligado"), window);
    m_FXTel->setObjectName(QStringLiteral("FXTel"));
    m_FXData_Inicio_Label = makeMainLabel("FXData_Inicio_Label", QStringLiteral("Data Inicial:"), window);
    m_FXData_Inicio = makeMainDatePicker("FXData_Inicio", window);
    m_FXData_Fim_Label = makeMainLabel("FXData_Fim_Label", QStringLiteral("Data Final:"), window);
    m_FXData_Fim = makeMainDatePicker("FXData_Fim", window);
    // Six headers but only five widths: the last column, Chave, is hidden next and is never sized.
    m_ListView1 =
        makeMainList("ListView1",
                     {QStringLiteral("Data"), QStringLiteral("Nº Chamador"), QStringLiteral("Nome"),
                      QStringLiteral("Nº Destino"), QStringLiteral("Estado"), QStringLiteral("Chave")},
                     {115, 110, 170, 100, 60}, window);
    m_ListView1->setColumnHidden(5, true);
    m_ListView1->setCheckable(true);
    m_ListView1->setIconSet({{QStringLiteral("1"), mainPicture("phone-call")}});
    m_ListView1->setFixedHeight(150);
    m_ListView1->setColumnSortKind(0, SortKind::DateTime);
    setAccessibleFromLabel(m_ListView1, m_Label7);
    setAccessibleFromLabel(m_FXData_Inicio, m_FXData_Inicio_Label);
    setAccessibleFromLabel(m_FXData_Fim, m_FXData_Fim_Label);

    const QString number = QStringLiteral("000 000 000 000");
    m_columns = new ColumnLayout(m_ListView1, QStringLiteral("ListView1"));
    m_columns->setFixed(0, QStringLiteral("0000-00-00 00:00"));
    m_columns->setFixed(1, number);
    m_columns->setShare(2, 1.0);
    m_columns->setFixed(3, number);
    m_columns->setFixed(4, QStringLiteral("OK"));
    m_shares = new ColumnShares(m_ListView1->header());
    m_shares->setShare(2, 1.0);

    m_FXData_Inicio->installEventFilter(this);
    m_FXData_Fim->installEventFilter(this);
    // Done last, once all the controls it touches exist.
    showLinkUp(false);
}

QBoxLayout *MainCallArea::makeLayout() const
{
    auto *area = new QVBoxLayout;
    auto *head = new QHBoxLayout;
    head->addWidget(m_Label7);
    head->addWidget(m_FXTel);
    head->addStretch();
    head->addWidget(m_FXData_Inicio_Label);
    head->addWidget(m_FXData_Inicio);
    head->addSpacing(8);
    head->addWidget(m_FXData_Fim_Label);
    head->addWidget(m_FXData_Fim);
    area->addLayout(head);
    area->addWidget(m_ListView1);
    return area;
}

void MainCallArea::showLinkUp(bool up)
{
    m_ListView1->setEnabled(up);
    setLinkBackdrop(m_ListView1, up);
    // Rows read over the lost link are dropped here; nothing in this file refills the list when
    // the link comes back up.
    if (!up)
        m_ListView1->clear();
    // The day labels follow their pickers. Label7 and FXTel are not touched, so "Ligado" can still
    // be switched while the link is down.
    for (QWidget *w :
         {static_cast<QWidget *>(m_FXData_Inicio), static_cast<QWidget *>(m_FXData_Fim),
          static_cast<QWidget *>(m_FXData_Inicio_Label), static_cast<QWidget *>(m_FXData_Fim_Label)})
        w->setEnabled(up);
}

bool MainCallArea::eventFilter(QObject *watched, QEvent *event)
{
    // Only FocusOut on the two pickers raises the signal. Every event is then passed on to the
    // base filter and is not consumed here.
    if ((watched == m_FXData_Inicio || watched == m_FXData_Fim) && event->type() == QEvent::FocusOut)
        Q_EMIT daysLeft();
    return QObject::eventFilter(watched, event);
}

} // namespace orvane
