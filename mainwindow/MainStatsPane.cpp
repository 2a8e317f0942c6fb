/*
 * Builds the statistics pane: a technician combo, a date picker, a read-only hours box and
 * ListView3. Column widths are set twice, by ColumnLayout (sample texts for fixed columns, shares
 * for the rest) and by ColumnShares on the header. The pane emits changed when the user picks a
 * technician or the date changes. open() loads today and the technician list without emitting
 * changed. showLinkUp enables or disables the controls and clears the list while the link is down.
 */
#include "mainwindow/MainStatsPane.h"

#include "foundation/services/Clock.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/ListFill.h"
#include "foundation/ui/ReportList.h"
#include "foundation/ui/SortKind.h"
#include "mainwindow/ColumnShares.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/QueueQueries.h"
#include "mainwindow/QueueRow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvane {

MainStatsPane::MainStatsPane(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame4"));
    setAutoFillBackground(true);
    m_FXUtilizador_ID_Label = makeMainLabel("FXUtilizador_ID_Label", QStringLiteral("Utilizador:"), this);
    m_FXUtilizador_ID = new QComboBox(this);
    m_FXUtilizador_ID->setObjectName(QStringLiteral("FXUtilizador_ID"));
    // Keeps the combo wide enough for technician names even while it is empty.
    m_FXUtilizador_ID->setMinimumWidth(180);
    m_FXDate_Label = makeMainLabel("FXDate_Label", QStringLiteral("Reportado em:"), this);
    m_FXDate = makeMainDatePicker("FXDate", this);
    m_FXContagem_Label = makeMainLabel("FXContagem_Label", QStringLiteral("Contagem (Horas):"), this);
    m_FXContagem = new QLineEdit(this);
    m_FXContagem->setObjectName(QStringLiteral("FXContagem"));
    // The user cannot type here; the field is only written by code.
    m_FXContagem->setReadOnly(true);
    m_FXContagem->setAlignment(Qt::AlignCenter);
    m_FXContagem->setFixedWidth(90);
    QFont bold = m_FXContagem->font();
    bold.setBold(true);
    m_FXContagem->setFont(bold);
    m_ListView3 =
        makeMainList("ListView3",
                     {QStringLiteral("Data"), QStringLiteral("Duracao"), QStringLiteral("Cliente"),
                      QStringLiteral("Utilizador"), QStringLiteral("Descrição do Problema"),
                      QStringLiteral("Status"), QStringLiteral("Data Fecho"), QStringLiteral("Técnico")},
                     {120, 65, 150, 120, 220, 90, 120, 90}, this);
    // Uses the queue rows' icon set, so the same status icons appear as in the request list.
    m_ListView3->setIconSet(QueueRow::iconSet());
    // Should the list be sorted, numbers and dates go by value.
    m_ListView3->setColumnSortKind(0, SortKind::DateTime);
    m_ListView3->setColumnSortKind(1, SortKind::Number);
    m_ListView3->setColumnSortKind(6, SortKind::DateTime);

    auto *head = new QHBoxLayout;
    head->addWidget(m_FXUtilizador_ID_Label);
    head->addWidget(m_FXUtilizador_ID);
    head->addSpacing(12);
    head->addWidget(m_FXDate_Label);
    head->addWidget(m_FXDate);
    head->addStretch();
    head->addWidget(m_FXContagem_Label);
    head->addWidget(m_FXContagem);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(head);
    layout->addWidget(m_ListView3, 1);

    // Dates, numbers and short words fit their content; the free texts share the rest
    // (same weights as the window's growth below).
    const QString date = QStringLiteral("00-00-0000 00:00:00");
    m_columns = new ColumnLayout(m_ListView3, QStringLiteral("ListView3"));
    m_columns->setFixed(0, date);
    m_columns->setFixed(1, QStringLiteral("0 000"));
    m_columns->setFixed(2, QStringLiteral("Farmácia Central Lda"));
    // The three shares add up to 1.0 (0.3 + 0.2 + 0.5).
    m_columns->setShare(3, 0.3);
    m_columns->setShare(4, 0.2);
    m_columns->setShare(5, 0.5);
    m_columns->setFixed(6, date);
    // Ten characters' width for the technician's name.
    m_columns->setFixed(7, QStringLiteral("nnnnnnnnnn"));
    // These weights must stay equal to the ColumnLayout shares above, or the columns would split
    // differently as the window grows.
    m_shares = new ColumnShares(m_ListView3->header());
    m_shares->setShare(3, 0.3);
    m_shares->setShare(4, 0.2);
    m_shares->setShare(5, 0.5);

    setAccessibleFromLabel(m_FXUtilizador_ID, m_FXUtilizador_ID_Label);
    setAccessibleFromLabel(m_FXDate, m_FXDate_Label);
    setAccessibleFromLabel(m_FXContagem, m_FXContagem_Label);
    // Named after the statistics tab's own tag, so it reads like the tab that shows it.
    m_ListView3->setAccessibleName(QueueQueries::tag(QueueQueries::kTabStatistics));
    for (const auto &[icon, description] : QueueRow::iconDescriptions())
        m_ListView3->setIconDescription(icon, description);

    // activated fires only on the user's choice, not on setCurrentIndex, whereas dateChanged fires
    // on every change; open() therefore has to quiet only the date.
    connect(m_FXUtilizador_ID, &QComboBox::activated, this, &MainStatsPane::changed);
    connect(m_FXDate, &QDateEdit::dateChanged, this, &MainStatsPane::changed);
    // Hidden until the statistics tab is selected.
    hide();
}

MainStatsPane::~MainStatsPane() = default;

QList<QWidget *> MainStatsPane::tabOrder() const
{
    return {m_FXUtilizador_ID, m_FXDate, m_FXContagem, m_ListView3};
}

void MainStatsPane::open(Connection &cnLic, const QString &user)
{
    {
        // Blocks only the date picker; the blocker ends with this scope, before the combo is
        // filled.
        const QSignalBlocker quiet(m_FXDate); // the caller refreshes once
        m_FXDate->setDate(clock().now().date());
    }
    // Fills the combo with the technicians query over cnLic, naming the username and user_id
    // columns.
    ControlFill(m_FXUtilizador_ID, QueueQueries::techniciansQuery(), QStringLiteral("username"),
                QStringLiteral("user_id"), cnLic, true);
    // findText returns -1 when the user is not in the list, and setCurrentIndex(-1) then leaves
    // the combo with no selection.
    m_FXUtilizador_ID->setCurrentIndex(m_FXUtilizador_ID->findText(user, Qt::MatchExactly));
}

void MainStatsPane::showLinkUp(bool up)
{
    // The combo and date keep their values while down; only the list's rows are thrown away.
    // FXContagem is left as it was.
    m_ListView3->setEnabled(up);
    m_FXUtilizador_ID->setEnabled(up);
    m_FXDate->setEnabled(up);
    setLinkBackdrop(m_ListView3, up);
    setLinkBackdrop(m_FXUtilizador_ID, up);
    if (!up)
        m_ListView3->clear();
}

} // namespace orvane
