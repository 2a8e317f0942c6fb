#include "mainwindow/MainWorkArea.h"

#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/ReportList.h"
#include "foundation/ui/SortKind.h"
#include "mainwindow/MainControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

MainWorkArea::MainWorkArea(QWidget *window) : QObject(window)
{
    m_Label3 = makeMainLabel("Label3", QStringLiteral("Trabalhos em Curso:"), window);
    m_FXTodos = new QCheckBox(QStringLiteral("Todos"), window);
    m_FXTodos->setObjectName(QStringLiteral("FXTodos"));
    m_ListView4 =
        makeMainList("ListView4",
                     {QStringLiteral("ID Pedido"), QStringLiteral("Utilizador"), QStringLiteral("Problema"),
                      QStringLiteral("Duração"), QStringLiteral("Técnico"), QStringLiteral("Início")},
                     {70, 100, 170, 65}, window);
    // Four widths are given, for the four visible columns; Técnico and Início are hidden.
    m_ListView4->setColumnHidden(4, true);
    m_ListView4->setColumnHidden(5, true);
    // Rows whose icon value is "1" get the running picture and those with "2" the paused one; the
    // descriptions below use the same keys.
    m_ListView4->setIconSet({{QStringLiteral("1"), mainPicture("work-running")},
                             {QStringLiteral("2"), mainPicture("work-paused")}});
    m_ListView4->setIconDescription(QStringLiteral("1"), QStringLiteral("Em curso"));
    m_ListView4->setIconDescription(QStringLiteral("2"), QStringLiteral("Em pausa"));
    m_ListView4->setMinimumWidth(300);
    // A fixed height keeps the list the same size however the window is resized.
    m_ListView4->setFixedHeight(150);
    m_ListView4->setColumnSortKind(0, SortKind::Number);
    // Duration sort for the "00:00:00" values of column 3.
    m_ListView4->setColumnSortKind(3, SortKind::Duration);
    setAccessibleFromLabel(m_ListView4, m_Label3);

    m_columns = new ColumnLayout(m_ListView4, QStringLiteral("ListView4"));
    m_columns->setFixed(0, QStringLiteral("000 000"));
    m_columns->setShare(1, 0.4);
    m_columns->setShare(2, 0.6);
    // Columns 0 and 3 are sized to their samples, and columns 1 and 2 split the remaining width
    // 0.4 to 0.6.
    m_columns->setFixed(3, QStringLiteral("00:00:00"));
}

// Each call makes new, unparented layouts; the caller owns the result until it adds it to a parent
// layout.
QBoxLayout *MainWorkArea::makeLayout() const
{
    auto *area = new QVBoxLayout;
    auto *head = new QHBoxLayout;
    head->addWidget(m_Label3);
    head->addStretch();
    head->addWidget(m_FXTodos);
    area->addLayout(head);
    area->addWidget(m_ListView4);
    return area;
}

void MainWorkArea::showLinkUp(bool up)
{
    setLinkBackdrop(m_ListView4, up);
    // Going down clears the rows but does not disable the list; going up only re-enables it.
    if (up)
        m_ListView4->setEnabled(true);
    else
        m_ListView4->clear();
}

} // namespace orvane
