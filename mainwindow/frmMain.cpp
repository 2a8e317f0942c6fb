#include "mainwindow/frmMain.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/health/HealthCheck.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ClickableLabel.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/DatePicker.h"
#include "foundation/ui/ListFill.h"
#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/ReportList.h"
#include "foundation/ui/Twips.h"
#include "mainwindow/ColumnShares.h"
#include "mainwindow/MainHeader.h"
#include "mainwindow/QueueQueries.h"
#include "mainwindow/QueueRow.h"
#include "mainwindow/RequestQueues.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

// Resources of a static library are registered by hand.
static void initMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace orvane {

namespace {

const QString kAppTitle = QStringLiteral("OrvaneManager");
const QString kFrmMain = QStringLiteral("frmMain");

// Size the window was drawn at; the first resize measures its change from here.
constexpr int kDesignWidthTwips = 15840;
constexpr int kDesignHeightTwips = 10020;
constexpr int kMinWidthTwips = 4000;
constexpr int kMinHeightTwips = 2000;
constexpr int kTaskbarTwips = 425;

const ProcedureNames proc(kFrmMain);

QLabel *makeLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QDateEdit *makeDatePicker(const char *name, QWidget *parent)
{
    auto *picker = new DatePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    picker->setCalendarPopup(true);
    return picker;
}

ReportList *makeList(const char *name, const QStringList &headers, const QList<int> &widths, QWidget *parent)
{
    auto *list = new ReportList(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumns(headers);
    list->header()->setStretchLastSection(false);
    for (int i = 0; i < widths.size(); ++i)
        list->header()->resizeSection(i, widths[i]);
    return list;
}

// The backdrop of a list or box: the window colour while its link is up, the
// button face while it is down.
void setBackdrop(QWidget *w, bool up)
{
    const QPalette app = QGuiApplication::palette();
    QPalette p = w->palette();
    p.setColor(QPalette::Base, up ? app.color(QPalette::Base) : app.color(QPalette::Button));
    w->setPalette(p);
}

QIcon picture(const char *name)
{
    return QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(name) + QStringLiteral(".svg"));
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QWidget(parent), m_session(new AppSession(this)), m_areaSignals(new MainAreaSignals(this)),
      m_windowPrompt(this)
{
    initMainWindowResources();
    setObjectName(kFrmMain);
    setWindowTitle(QStringLiteral("Orvane - Helvora"));
    setWindowIcon(picture("orvane"));
    // The smallest size is the layout's own: below it controls would overlap.

    m_header = new MainHeader(this);
    buildWorkAreas();
    buildMenus();
    buildTimers();
    wireEvents();
    buildKeyboard();
    m_session->setWindow(this);
    m_session->setLoginPrompt(&m_windowPrompt);
    connect(m_session, &AppSession::linkStateChanged, this, &frmMain::showLink);
    connect(m_session, &AppSession::loginStateChanged, this, &frmMain::showLogin);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(6);
    layout->addWidget(m_header);

    auto *lists = new QHBoxLayout;
    lists->setContentsMargins(8, 0, 8, 0);
    auto *work = new QVBoxLayout;
    auto *workHead = new QHBoxLayout;
    workHead->addWidget(m_Label3);
    workHead->addStretch();
    workHead->addWidget(m_FXTodos);
    work->addLayout(workHead);
    work->addWidget(m_ListView4);
    // The work list and the call log share the width 2 : 3, so a wide screen widens both.
    lists->addLayout(work, 2);
    auto *calls = new QVBoxLayout;
    auto *callsHead = new QHBoxLayout;
    callsHead->addWidget(m_Label7);
    callsHead->addWidget(m_FXTel);
    callsHead->addStretch();
    callsHead->addWidget(m_FXData_Inicio_Label);
    callsHead->addWidget(m_FXData_Inicio);
    callsHead->addSpacing(8);
    callsHead->addWidget(m_FXData_Fim_Label);
    callsHead->addWidget(m_FXData_Fim);
    calls->addLayout(callsHead);
    calls->addWidget(m_ListView1);
    lists->addLayout(calls, 3);
    layout->addLayout(lists);

    auto *queues = new QHBoxLayout;
    queues->setContentsMargins(8, 0, 8, 0);
    queues->addWidget(m_Frame2);
    layout->addLayout(queues, 1);

    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::buildWorkAreas()
{
    m_Label3 = makeLabel("Label3", QStringLiteral("Trabalhos em Curso:"), this);
    m_FXTodos = new QCheckBox(QStringLiteral("Todos"), this);
    m_FXTodos->setObjectName(QStringLiteral("FXTodos"));
    m_ListView4 =
        makeList("ListView4",
                 {QStringLiteral("ID Pedido"), QStringLiteral("Utilizador"), QStringLiteral("Problema"),
                  QStringLiteral("Duração"), QStringLiteral("Técnico"), QStringLiteral("Início")},
                 {70, 100, 170, 65}, this);
    m_ListView4->setColumnHidden(4, true);
    m_ListView4->setColumnHidden(5, true);
    m_ListView4->setIconSet(
        {{QStringLiteral("1"), picture("work-running")}, {QStringLiteral("2"), picture("work-paused")}});
    m_ListView4->setIconDescription(QStringLiteral("1"), QStringLiteral("Em curso"));
    m_ListView4->setIconDescription(QStringLiteral("2"), QStringLiteral("Em pausa"));
    m_ListView4->setMinimumWidth(300);
    m_ListView4->setFixedHeight(150);

    m_Label7 = makeLabel("Label7", QStringLiteral("Serviço Telefónico:"), this);
    m_FXTel = new QCheckBox(QStringLiteral("Ligado"), this);
    m_FXTel->setObjectName(QStringLiteral("FXTel"));
    m_FXData_Inicio_Label = makeLabel("FXData_Inicio_Label", QStringLiteral("Data Inicial:"), this);
    m_FXData_Inicio = makeDatePicker("FXData_Inicio", this);
    m_FXData_Fim_Label = makeLabel("FXData_Fim_Label", QStringLiteral("Data Final:"), this);
    m_FXData_Fim = makeDatePicker("FXData_Fim", this);
    m_ListView1 = makeList("ListView1",
                           {QStringLiteral("Data"), QStringLiteral("Nº Chamador"), QStringLiteral("Nome"),
                            QStringLiteral("Nº Destino"), QStringLiteral("Estado"), QStringLiteral("Chave")},
                           {115, 110, 170, 100, 60}, this);
    m_ListView1->setColumnHidden(5, true);
    m_ListView1->setCheckable(true);
    m_ListView1->setIconSet({{QStringLiteral("1"), picture("phone-call")}});
    m_ListView1->setFixedHeight(150);

    m_Frame2 = new QFrame(this);
    m_Frame2->setObjectName(QStringLiteral("Frame2"));
    m_Command1 = new QPushButton(QStringLiteral("Procurar"), m_Frame2);
    m_Command1->setObjectName(QStringLiteral("Command1"));
    m_Command1->setIcon(picture("search"));
    m_queues = new RequestQueues(
        *this, [this] { return licServerUp(); }, m_Frame2);
    m_TabStrip1 = m_queues->TabStrip1();
    m_ListView2 = m_queues->ListView2();

    m_Frame4 = new QFrame(m_Frame2);
    m_Frame4->setObjectName(QStringLiteral("Frame4"));
    m_Frame4->setAutoFillBackground(true);
    m_FXUtilizador_ID_Label = makeLabel("FXUtilizador_ID_Label", QStringLiteral("Utilizador:"), m_Frame4);
    m_FXUtilizador_ID = new QComboBox(m_Frame4);
    m_FXUtilizador_ID->setObjectName(QStringLiteral("FXUtilizador_ID"));
    m_FXUtilizador_ID->setMinimumWidth(180);
    m_FXDate_Label = makeLabel("FXDate_Label", QStringLiteral("Reportado em:"), m_Frame4);
    m_FXDate = makeDatePicker("FXDate", m_Frame4);
    m_FXContagem_Label = makeLabel("FXContagem_Label", QStringLiteral("Contagem (Horas):"), m_Frame4);
    m_FXContagem = new QLineEdit(m_Frame4);
    m_FXContagem->setObjectName(QStringLiteral("FXContagem"));
    m_FXContagem->setReadOnly(true);
    m_FXContagem->setAlignment(Qt::AlignCenter);
    m_FXContagem->setFixedWidth(90);
    QFont bold = m_FXContagem->font();
    bold.setBold(true);
    m_FXContagem->setFont(bold);
    m_ListView3 =
        makeList("ListView3",
                 {QStringLiteral("Data"), QStringLiteral("Duracao"), QStringLiteral("Cliente"),
                  QStringLiteral("Utilizador"), QStringLiteral("Descrição do Problema"),
                  QStringLiteral("Status"), QStringLiteral("Data Fecho"), QStringLiteral("Técnico")},
                 {120, 65, 150, 120, 220, 90, 120, 90}, m_Frame4);
    m_ListView3->setIconSet(QueueRow::iconSet());
    // Should these lists be sorted, numbers, durations and dates go by value.
    m_ListView3->setColumnSortKind(0, SortKind::DateTime);
    m_ListView3->setColumnSortKind(1, SortKind::Number);
    m_ListView3->setColumnSortKind(6, SortKind::DateTime);
    m_ListView4->setColumnSortKind(0, SortKind::Number);
    m_ListView4->setColumnSortKind(3, SortKind::Duration);
    m_ListView1->setColumnSortKind(0, SortKind::DateTime);

    auto *statsHead = new QHBoxLayout;
    statsHead->addWidget(m_FXUtilizador_ID_Label);
    statsHead->addWidget(m_FXUtilizador_ID);
    statsHead->addSpacing(12);
    statsHead->addWidget(m_FXDate_Label);
    statsHead->addWidget(m_FXDate);
    statsHead->addStretch();
    statsHead->addWidget(m_FXContagem_Label);
    statsHead->addWidget(m_FXContagem);
    auto *stats = new QVBoxLayout(m_Frame4);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->addLayout(statsHead);
    stats->addWidget(m_ListView3, 1);

    auto *tabs = new QHBoxLayout;
    tabs->addWidget(m_TabStrip1, 1);
    tabs->addWidget(m_Command1, 0, Qt::AlignRight);
    // The statistics pane lies over the request list while its tab is selected.
    auto *pane = new QGridLayout;
    pane->addWidget(m_ListView2, 0, 0);
    pane->addWidget(m_Frame4, 0, 0);
    auto *frame2 = new QVBoxLayout(m_Frame2);
    frame2->setContentsMargins(0, 0, 0, 0);
    frame2->setSpacing(0);
    frame2->addLayout(tabs);
    frame2->addLayout(pane, 1);

    // Dates, numbers and short words fit their content; the free texts share the rest
    // (same weights as the window's growth below).
    const QString date = QStringLiteral("00-00-0000 00:00:00");
    const QString number = QStringLiteral("000 000 000 000");
    m_columnsListView1 = new ColumnLayout(m_ListView1, QStringLiteral("ListView1"));
    m_columnsListView1->setFixed(0, QStringLiteral("0000-00-00 00:00"));
    m_columnsListView1->setFixed(1, number);
    m_columnsListView1->setShare(2, 1.0);
    m_columnsListView1->setFixed(3, number);
    m_columnsListView1->setFixed(4, QStringLiteral("OK"));
    m_columnsListView3 = new ColumnLayout(m_ListView3, QStringLiteral("ListView3"));
    m_columnsListView3->setFixed(0, date);
    m_columnsListView3->setFixed(1, QStringLiteral("0 000"));
    m_columnsListView3->setFixed(2, QStringLiteral("Farmácia Central Lda"));
    m_columnsListView3->setShare(3, 0.3);
    m_columnsListView3->setShare(4, 0.2);
    m_columnsListView3->setShare(5, 0.5);
    m_columnsListView3->setFixed(6, date);
    m_columnsListView3->setFixed(7, QStringLiteral("nnnnnnnnnn"));
    m_columnsListView4 = new ColumnLayout(m_ListView4, QStringLiteral("ListView4"));
    m_columnsListView4->setFixed(0, QStringLiteral("000 000"));
    m_columnsListView4->setShare(1, 0.4);
    m_columnsListView4->setShare(2, 0.6);
    m_columnsListView4->setFixed(3, QStringLiteral("00:00:00"));

    m_sharesListView1 = new ColumnShares(m_ListView1->header());
    m_sharesListView1->setShare(2, 1.0);
    m_sharesListView2 = new ColumnShares(m_ListView2->header());
    m_sharesListView2->setShare(3, 0.3);
    m_sharesListView2->setShare(4, 0.2);
    m_sharesListView2->setShare(5, 0.1);
    m_sharesListView2->setShare(6, 0.4);
    m_sharesListView3 = new ColumnShares(m_ListView3->header());
    m_sharesListView3->setShare(3, 0.3);
    m_sharesListView3->setShare(4, 0.2);
    m_sharesListView3->setShare(5, 0.5);

    // Until its links are up and a technician has logged in, the window shows only the header.
    m_Command1->hide();
    m_TabStrip1->hide();
    m_ListView2->hide();
    m_Frame4->hide();
    m_ListView1->setEnabled(false);
    setBackdrop(m_ListView1, false);
    for (QWidget *w :
         {static_cast<QWidget *>(m_FXData_Inicio), static_cast<QWidget *>(m_FXData_Fim),
          static_cast<QWidget *>(m_FXData_Inicio_Label), static_cast<QWidget *>(m_FXData_Fim_Label)})
        w->setEnabled(false);
}

void frmMain::buildMenus()
{
    auto add = [this](QMenu *menu, const char *name, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_mnCalls = new QMenu(this);
    m_mnCalls->setObjectName(QStringLiteral("mnCalls"));
    m_mnCallsRegistarPedido =
        add(m_mnCalls, "mnCallsRegistarPedido", QStringLiteral("Registar pedido de assistência"));
    m_mnCalls->addSeparator();
    m_mnCallsRefrescar = add(m_mnCalls, "mnCallsRefrescar", QStringLiteral("Refrescar"));

    m_mnPedidos = new QMenu(this);
    m_mnPedidos->setObjectName(QStringLiteral("mnPedidos"));
    m_mnPedidosNovo = add(m_mnPedidos, "mnPedidosNovo", QStringLiteral("Novo"));
    m_mnPedidosAbrir = add(m_mnPedidos, "mnPedidosAbrir", QStringLiteral("Abrir"));
    m_mnPedidos->addSeparator();
    m_mnPedidosProcurar = add(m_mnPedidos, "mnPedidosProcurar", QStringLiteral("Procurar"));
    m_mnPedidos->addSeparator();
    m_mnPedidosRefrescar = add(m_mnPedidos, "mnPedidosRefrescar", QStringLiteral("Refrescar"));
    m_mnPedidos->addSeparator();
    m_mnSobre = add(m_mnPedidos, "mnSobre", QStringLiteral("Sobre: verificar a instalação"));

    m_mnWorking = new QMenu(this);
    m_mnWorking->setObjectName(QStringLiteral("mnWorking"));
    m_mnWorkingAbrir = add(m_mnWorking, "mnWorkingAbrir", QStringLiteral("Abrir"));
    m_mnWorking->addSeparator();
    m_mnWorkingPausa = add(m_mnWorking, "mnWorkingPausa", QStringLiteral("Pausa"));
    m_mnWorkingTerminar = add(m_mnWorking, "mnWorkingTerminar", QStringLiteral("Terminar"));
}

void frmMain::buildTimers()
{
    auto make = [this](const char *name, int interval, bool singleShot) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        t->setSingleShot(singleShot);
        return t;
    };
    m_Timer1 = make("Timer1", 400, false);
    m_Timer2 = make("Timer2", 200, true);
    m_Timer3 = make("Timer3", 1, true);
    m_Timer4 = make("Timer4", 1000, false);
}

void frmMain::wireEvents()
{
    connect(m_header->Label_ServerLocal_Status(), &ClickableLabel::clicked, this, &frmMain::Timer2_Timer);
    connect(m_header->Label_LicServer_Status(), &ClickableLabel::clicked, this, &frmMain::Timer2_Timer);
    connect(m_FXTel, &QCheckBox::clicked, this, &frmMain::Timer2_Timer);
    connect(m_header->Label_ISDN_Status(), &ClickableLabel::clicked, this, &frmMain::ReStart);
    connect(m_FXTodos, &QCheckBox::clicked, this, &frmMain::Fill_Working);
    connect(m_FXUtilizador_ID, &QComboBox::activated, this, &frmMain::Fill_Stats);
    connect(m_FXDate, &QDateEdit::dateChanged, this, &frmMain::Fill_Stats);
    m_FXData_Inicio->installEventFilter(this);
    m_FXData_Fim->installEventFilter(this);

    connect(m_TabStrip1, &QTabBar::currentChanged, this, &frmMain::TabStrip1_Click);
    connect(m_Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);

    for (ReportList *list : {m_ListView1, m_ListView2, m_ListView4}) {
        connect(list, &ReportList::rowClicked, this, [this] { m_itemClicked = true; });
        connect(list, &ReportList::mouseReleased, this,
                [this, list](Qt::MouseButton button) { listMouseReleased(list, button); });
        // Menu key and Shift+F10; the pointer's own requests are answered on release instead.
        list->viewport()->installEventFilter(this);
        connect(list, &ReportList::contextMenuRequested, this, [this, list](int row, const QPoint &at) {
            m_itemClicked = row >= 0;
            showListMenu(list, at);
            m_itemClicked = false;
        });
    }

    connect(m_mnPedidosNovo, &QAction::triggered, this, &frmMain::mnPedidosNovo_Click);
    connect(m_mnPedidosAbrir, &QAction::triggered, this, &frmMain::mnPedidosAbrir_Click);
    connect(m_mnPedidosProcurar, &QAction::triggered, this, &frmMain::mnPedidosProcurar_Click);
    connect(m_mnPedidosRefrescar, &QAction::triggered, this, &frmMain::mnPedidosRefrescar_Click);
    connect(m_mnSobre, &QAction::triggered, this, &frmMain::mnSobre_Click);

    connect(m_Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(m_Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    connect(m_Timer3, &QTimer::timeout, this, &frmMain::Timer3_Timer);
    connect(m_Timer4, &QTimer::timeout, this, &frmMain::Timer4_Timer);
}

void frmMain::buildKeyboard()
{
    setAccessibleFromLabel(m_ListView4, m_Label3);
    setAccessibleFromLabel(m_ListView1, m_Label7);
    setAccessibleFromLabel(m_FXData_Inicio, m_FXData_Inicio_Label);
    setAccessibleFromLabel(m_FXData_Fim, m_FXData_Fim_Label);
    setAccessibleFromLabel(m_FXUtilizador_ID, m_FXUtilizador_ID_Label);
    setAccessibleFromLabel(m_FXDate, m_FXDate_Label);
    setAccessibleFromLabel(m_FXContagem, m_FXContagem_Label);
    m_ListView3->setAccessibleName(QueueQueries::tag(QueueQueries::kTabStatistics));
    // The queue list is named after the queue it shows.
    auto nameQueue = [this] {
        m_ListView2->setAccessibleName(m_TabStrip1->tabData(m_TabStrip1->currentIndex()).toString());
    };
    nameQueue();
    connect(m_TabStrip1, &QTabBar::currentChanged, this, nameQueue);

    const QList<QPair<QString, QString>> pictures = {
        {QueueIcon::Closed, QStringLiteral("Concluído")},
        {QueueIcon::P3, QStringLiteral("Prioridade 3")},
        {QueueIcon::P2, QStringLiteral("Prioridade 2")},
        {QueueIcon::P1, QStringLiteral("Prioridade 1")},
        {QueueIcon::Terceiros, QStringLiteral("Pendente em terceiros")},
        {QueueIcon::Internet, QStringLiteral("Reportado pela internet")},
        {QueueIcon::Presente, QStringLiteral("Máquina presente")}};
    for (const auto &[icon, description] : pictures) {
        m_ListView2->setIconDescription(icon, description);
        m_ListView3->setIconDescription(icon, description);
    }

    // Visual order: the header's links, then left to right and top to bottom.
    const QList<QWidget *> order = {m_header->Label_ServerLocal_Status(),
                                    m_header->Label_LicServer_Status(),
                                    m_header->Label_ISDN_Status(),
                                    m_FXTodos,
                                    m_ListView4,
                                    m_FXTel,
                                    m_FXData_Inicio,
                                    m_FXData_Fim,
                                    m_ListView1,
                                    m_TabStrip1,
                                    m_Command1,
                                    m_ListView2,
                                    m_FXUtilizador_ID,
                                    m_FXDate,
                                    m_FXContagem,
                                    m_ListView3};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The menus only show these keys; the window's own shortcuts below do the work.
    const QList<QPair<QAction *, QKeySequence>> shown = {
        {m_mnPedidosNovo, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {m_mnPedidosProcurar, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {m_mnPedidosRefrescar, QKeySequence(Qt::Key_F5)},
        {m_mnCallsRefrescar, QKeySequence(Qt::Key_F5)}};
    for (const auto &[action, keys] : shown) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }

    auto shortcut = [this](const QKeySequence &keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_F5), [this] { refreshFocusedList(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        if (queuesReady() && editorOpener())
            mnPedidosNovo_Click();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (queuesReady() && editorOpener())
            mnPedidosProcurar_Click();
    });
    for (int tab = 1; tab <= QueueQueries::kTabCount; ++tab) {
        shortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + tab))), [this, tab] {
            if (queuesReady())
                selectTab(tab);
        });
    }
    // Next and previous queue as in any tabbed window, round from the last to the first.
    auto step = [this](int by) {
        if (!queuesReady())
            return;
        const int count = QueueQueries::kTabCount;
        selectTab((selectedTab() - 1 + by + count) % count + 1);
    };
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        shortcut(keys, [step] { step(1); });
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        shortcut(keys, [step] { step(-1); });
}

bool frmMain::queuesReady() const
{
    // What the pointer can reach: the queues exist after the login, while their database is up.
    return loggedIn() && !m_TabStrip1->isHidden() && m_ListView2->isEnabled();
}

void frmMain::refreshFocusedList()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    auto has = [focus](const ReportList *list) { return list == focus || list->isAncestorOf(focus); };
    if (has(m_ListView2))
        mnPedidosRefrescar_Click();
    else if (has(m_ListView4))
        Fill_Working();
    else if (has(m_ListView1))
        Fill_Calls();
}

// ---- Load, resize, unload ----

void frmMain::Form_Load()
{
    guarded(proc("Form_Load", ReportRule::Filtered), [this] {
        m_previousTwips = QSize(kDesignWidthTwips, kDesignHeightTwips);
        if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect area = s->geometry();
            move(area.topLeft());
            resize(area.width(), area.height() - twipsToPixels(kTaskbarTwips));
        }
        m_header->FXUtilizador()->setVisible(true);
        const QDate today = clock().now().date();
        m_FXData_Inicio->setDate(today);
        m_FXData_Fim->setDate(today);
    });
}

void frmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started && m_autoStart)
        startTimers();
    m_started = true;
}

void frmMain::startTimers()
{
    // Only what has a procedure behind it runs; the rest would tick for nothing.
    if (m_areaSignals->isServed(&MainAreaSignals::reStart))
        m_Timer3->start();
    m_Timer2->start();
    if (m_areaSignals->isServed(&MainAreaSignals::timer1))
        m_Timer1->start();
    if (m_areaSignals->isServed(&MainAreaSignals::timer4))
        m_Timer4->start();
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmMain::Form_Resize()
{
    guarded(proc("Form_Resize", ReportRule::Filtered), [this] {
        if (isMinimized())
            return;
        const int width = std::max(pixelsToTwips(this->width()), kMinWidthTwips);
        const int height = std::max(pixelsToTwips(this->height()), kMinHeightTwips);
        // The lists grow with the window through the layout; their columns share the change.
        const int deltaW = width - m_previousTwips.width();
        m_sharesListView1->apply(deltaW);
        m_sharesListView2->apply(deltaW);
        m_sharesListView3->apply(deltaW);
        m_previousTwips = QSize(width, height);
    });
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_FXData_Inicio || watched == m_FXData_Fim) && event->type() == QEvent::FocusOut) {
        Fill_Calls();
    } else if (event->type() == QEvent::ContextMenu &&
               static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse) {
        for (ReportList *list : {m_ListView1, m_ListView2, m_ListView4}) {
            if (watched == list->viewport())
                return true; // opened on the button's release, as always
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!m_unloaded)
        Form_Unload();
    event->accept();
}

void frmMain::Form_Unload()
{
    m_unloaded = true;
    for (QTimer *t : {m_Timer1, m_Timer2, m_Timer3, m_Timer4})
        t->stop();
    Q_EMIT m_areaSignals->unloading();
    QCoreApplication::processEvents();
    m_session->close();
    QCoreApplication::processEvents();
    Q_EMIT unloaded();
}

void frmMain::unloadProgram()
{
    close();
    if (!m_unloaded)
        Form_Unload();
}

// ---- Start-up and connections ----

void frmMain::Timer3_Timer()
{
    m_Timer3->stop();
    ReStart();
}

void frmMain::Timer2_Timer()
{
    m_Timer2->stop();
    guarded(proc("Timer2_Timer", ReportRule::Filtered), [this] {
        if (m_FXTel->isChecked())
            ConnectMainServer();
        if (m_unloaded)
            return;
        ConnectLicServer();
        if (m_unloaded)
            return;
        Fill_Working();
    });
}

void frmMain::Timer1_Timer()
{
    Q_EMIT m_areaSignals->timer1();
}

void frmMain::Timer4_Timer()
{
    Q_EMIT m_areaSignals->timer4();
}

void frmMain::ReStart()
{
    Q_EMIT m_areaSignals->reStart();
}

void frmMain::ConnectMainServer()
{
    m_session->ConnectMainServer();
}

void frmMain::ConnectLicServer()
{
    m_session->ConnectLicServer();
}

void frmMain::showLink(AppSession::Link link, AppSession::LinkState state)
{
    // The program is ending: a link lost meanwhile is not worth showing.
    if (m_unloaded)
        return;
    m_header->showLink(link, state);
    if (state == AppSession::LinkState::Idle)
        return;
    if (state == AppSession::LinkState::Connecting) {
        repaint();
        return;
    }
    const bool main = link == AppSession::Link::Main;
    const bool up = state == AppSession::LinkState::Up;
    if (main)
        setMainAreas(up);
    else
        setLicAreas(up);
    repaint();
    if (up && main)
        Fill_Calls();
    else if (up && loggedIn())
        Fill_Assist(0);
}

void frmMain::setMainAreas(bool up)
{
    m_ListView1->setEnabled(up);
    setBackdrop(m_ListView1, up);
    if (!up)
        m_ListView1->clear();
    m_Command1->setVisible(up);
    // The search opens what it finds; without a request editor there is nothing to offer.
    m_Command1->setEnabled(bool(editorOpener()));
    for (QWidget *w :
         {static_cast<QWidget *>(m_FXData_Inicio), static_cast<QWidget *>(m_FXData_Fim),
          static_cast<QWidget *>(m_FXData_Inicio_Label), static_cast<QWidget *>(m_FXData_Fim_Label)})
        w->setEnabled(up);
}

void frmMain::setLicAreas(bool up)
{
    m_ListView2->setEnabled(up);
    m_ListView3->setEnabled(up);
    m_FXUtilizador_ID->setEnabled(up);
    m_FXDate->setEnabled(up);
    for (QWidget *w : {static_cast<QWidget *>(m_ListView2), static_cast<QWidget *>(m_ListView3),
                       static_cast<QWidget *>(m_ListView4), static_cast<QWidget *>(m_FXUtilizador_ID)})
        setBackdrop(w, up);
    if (!up) {
        m_ListView2->clear();
        m_ListView3->clear();
        m_ListView4->clear();
    } else {
        m_ListView4->setEnabled(true);
    }
}

namespace {

class FunctionPrompt : public LoginPrompt {
public:
    explicit FunctionPrompt(frmMain::LoginFunction f) : m_f(std::move(f)) {}
    LoginAnswer askLogin(const QString &user, const QString &password) override
    {
        return m_f(user, password);
    }

private:
    frmMain::LoginFunction m_f;
};

} // namespace

void frmMain::setLoginPrompt(LoginFunction prompt)
{
    m_functionPrompt = prompt ? std::make_unique<FunctionPrompt>(std::move(prompt)) : nullptr;
    m_session->setLoginPrompt(m_functionPrompt ? m_functionPrompt.get() : &m_windowPrompt);
}

void frmMain::showLogin(AppSession::LoginState state)
{
    if (state == AppSession::LoginState::Refused) {
        unloadProgram();
        return;
    }
    if (state != AppSession::LoginState::LoggedIn)
        return;
    const QString user = m_session->user();
    m_header->FXUtilizador()->setText(user);
    for (ColumnLayout *columns :
         {m_queues->columns(), m_columnsListView1, m_columnsListView3, m_columnsListView4})
        columns->setUser(user);
    Fill_Assist(0);
    m_ListView2->show();
    m_TabStrip1->show();
}

bool frmMain::licServerUp() const
{
    return m_session->isUsable(AppSession::Link::Lic);
}

bool frmMain::mainServerUp() const
{
    return m_session->isUsable(AppSession::Link::Main);
}

// ---- MainHost ----

Connection &frmMain::cnLic()
{
    return m_session->cnLic();
}

Connection &frmMain::cnMain()
{
    return m_session->cnMain();
}

QString frmMain::userName() const
{
    // Before the login the header's design text stands in, as it always has.
    return loggedIn() ? m_session->user() : m_header->FXUtilizador()->text();
}

void frmMain::Fill_Working()
{
    Q_EMIT m_areaSignals->fillWorking();
}

void frmMain::Fill_Calls()
{
    Q_EMIT m_areaSignals->fillCalls();
}

void frmMain::Fill_Stats()
{
    Q_EMIT m_areaSignals->fillStats();
}

double frmMain::columnWidthTwips(const ReportList *list, int column) const
{
    if (list == m_ListView1)
        return m_sharesListView1->widthTwips(column);
    if (list == m_ListView2)
        return m_sharesListView2->widthTwips(column);
    if (list == m_ListView3)
        return m_sharesListView3->widthTwips(column);
    return 0;
}

// ---- Queues ----

int frmMain::selectedTab() const
{
    return m_queues->selectedTab();
}

void frmMain::selectTab(int tab)
{
    m_queues->selectTab(tab);
}

void frmMain::Fill_Assist(int assistId)
{
    m_queues->Fill_Assist(assistId);
}

void frmMain::Fill_Totais()
{
    m_queues->Fill_Totais();
}

void frmMain::TabStrip1_Click()
{
    // Each step goes on past a failure of the one before.
    if (selectedTab() != QueueQueries::kTabStatistics) {
        m_Frame4->hide();
        Fill_Assist(0);
        return;
    }
    m_Frame4->show();
    m_Frame4->raise();
    {
        const QSignalBlocker quiet(m_FXDate); // the pane is refreshed once, below
        m_FXDate->setDate(clock().now().date());
    }
    ControlFill(m_FXUtilizador_ID, QStringLiteral("SELECT * FROM tbUsers ORDER BY username"),
                QStringLiteral("username"), QStringLiteral("user_id"), cnLic(), true);
    m_FXUtilizador_ID->setCurrentIndex(m_FXUtilizador_ID->findText(userName(), Qt::MatchExactly));
    Fill_Stats();
}

void frmMain::listMouseReleased(ReportList *list, Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        showListMenu(list, QCursor::pos());
    m_itemClicked = false;
}

void frmMain::showListMenu(ReportList *list, const QPoint &globalPos)
{
    if (list == m_ListView2)
        showPedidosMenu(globalPos);
    else if (list == m_ListView1)
        Q_EMIT m_areaSignals->callsMenu(m_itemClicked, globalPos);
    else if (list == m_ListView4)
        Q_EMIT m_areaSignals->workingMenu(m_itemClicked, globalPos);
}

void frmMain::showPedidosMenu(const QPoint &globalPos)
{
    // Without a request editor nothing can be opened, so nothing that opens is offered.
    const bool canOpen = bool(editorOpener());
    m_mnPedidosNovo->setEnabled(canOpen);
    m_mnPedidosAbrir->setEnabled(canOpen && m_itemClicked);
    m_mnPedidosProcurar->setEnabled(canOpen);
    m_mnPedidos->popup(globalPos);
}

void frmMain::mnPedidosNovo_Click()
{
    m_queues->mnPedidosNovo_Click();
}

void frmMain::mnPedidosAbrir_Click()
{
    m_queues->mnPedidosAbrir_Click();
}

void frmMain::mnPedidosProcurar_Click()
{
    m_queues->mnPedidosProcurar_Click();
}

void frmMain::mnPedidosRefrescar_Click()
{
    Fill_Assist(0);
}

// The same summary as "orvane-admin check", for the technician who has no shell.
void frmMain::mnSobre_Click()
{
    const QList<HealthCheck::Finding> findings = HealthCheck::forThisMachine();
    ui().message(HealthCheck::lines(findings).join(QLatin1Char('\n')),
                 HealthCheck::healthy(findings) ? MsgIcon::Information : MsgIcon::Exclamation,
                 QStringLiteral("Sobre o OrvaneManager"));
}

void frmMain::Command1_Click()
{
    m_queues->Command1_Click();
}

} // namespace orvane
