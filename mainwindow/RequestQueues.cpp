/*
 * Builds the queue tab strip and the request list, fills them from the application database and
 * opens requests from them. Fill_Assist either refills the current queue or refreshes a single
 * row. It then restores the selection, asks the host to refill its work list and recounts the tabs
 * through Fill_Totais. Tab captions are rebuilt each time from the base caption kept in the tab's
 * data. The new, open and search paths all end in openEditor, which passes the id and the host to
 * the installed editor opener.
 */
#include "mainwindow/RequestQueues.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/CountedTabBar.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/AppSession.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/QueueQueries.h"
#include "mainwindow/QueueRow.h"

#include <QHeaderView>
#include <QTabBar>

namespace orvane {

namespace {

// The queues have always reported as part of the main window.
const ProcedureNames proc(QStringLiteral("frmMain"));

} // namespace

RequestQueues::RequestQueues(MainHost &host, const AppSession &session, QWidget *parent)
    : QObject(parent), m_host(host), m_session(session)
{
    // Tab n sits at index n-1, and selectedTab and selectTab convert between the two. Each tab's
    // data holds the tag that Fill_Totais builds the counted caption from.
    m_TabStrip1 = new CountedTabBar(parent);
    m_TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    m_TabStrip1->setDrawBase(true);
    for (int tab = 1; tab <= QueueQueries::kTabCount; ++tab) {
        const int i = m_TabStrip1->addTab(QueueQueries::designCaption(tab));
        m_TabStrip1->setTabData(i, QueueQueries::tag(tab));
    }

    m_ListView2 = new ReportList(parent);
    m_ListView2->setObjectName(QStringLiteral("ListView2"));
    m_ListView2->setColumns(QueueRow::headers());
    m_ListView2->header()->setStretchLastSection(false);
    // Starting widths in pixels for the ten columns, in headers() order.
    const QList<int> widths{70, 140, 55, 150, 110, 80, 210, 90, 140, 90};
    for (int i = 0; i < widths.size(); ++i)
        m_ListView2->header()->resizeSection(i, widths[i]);
    m_ListView2->setIconSet(QueueRow::iconSet());

    // A header click sorts by that column, a second click the other way; numbers and
    // dates by value.
    m_ListView2->setSortOnHeaderClick(true);
    // Columns 0 (id) and 2 (delay) sort as numbers, so 10 comes after 9 rather than after 1.
    for (int column : {0, 2})
        m_ListView2->setColumnSortKind(column, SortKind::Number);
    for (int column : {1, 8})
        m_ListView2->setColumnSortKind(column, SortKind::DateTime);
    // Dates, numbers and the state fit their content; the free texts share the rest.
    m_columns = new ColumnLayout(m_ListView2, QStringLiteral("ListView2"));
    // Each fixed column is given a sample text to fit, such as a full date and time or the longest
    // state.
    const QString date = QStringLiteral("00-00-0000 00:00:00");
    m_columns->setFixed(0, QStringLiteral("000 000"));
    m_columns->setFixed(1, date);
    m_columns->setFixed(2, QStringLiteral("0 000"));
    m_columns->setFixed(7, QStringLiteral("Pendente em terceiros"));
    m_columns->setFixed(8, date);
    // Open requests have no closing date: in their queues the column keeps only its caption.
    m_columns->setNarrowWhenEmpty(8);
    m_columns->setFixed(9, QStringLiteral("nnnnnnnnnn"));
    // The four free-text columns take 0.3, 0.2, 0.1 and 0.4 of the remaining width, which adds up
    // to the whole.
    m_columns->setShare(3, 0.3);
    m_columns->setShare(4, 0.2);
    m_columns->setShare(5, 0.1);
    m_columns->setShare(6, 0.4);

    // Activating a row opens it, the same as the menu's open entry.
    connect(m_ListView2, &ReportList::rowActivated, this, &RequestQueues::mnPedidosAbrir_Click);
}

QString RequestQueues::userName() const
{
    return m_host.userName();
}

void RequestQueues::showLinkUp(bool up)
{
    m_ListView2->setEnabled(up);
    setLinkBackdrop(m_ListView2, up);
    // The rows are dropped while the link is down, so no stale request stays on screen.
    if (!up)
        m_ListView2->clear();
}

int RequestQueues::selectedTab() const
{
    // Index 0 is tab 1; with no tab selected, index -1 gives 0.
    return m_TabStrip1->currentIndex() + 1;
}

void RequestQueues::selectTab(int tab)
{
    m_TabStrip1->setCurrentIndex(tab - 1);
}

void RequestQueues::Fill_Assist(int assistId)
{
    guarded(proc("Fill_Assist", ReportRule::Plain, true), [this, assistId] {
        // The current key is taken before any refill, because the refill clears the list; this
        // lets the selection be put back afterwards.
        const QString remembered = m_ListView2->rowCount() > 0 ? m_ListView2->selectedKey() : QString();
        if (!m_session.isUsable(AppSession::Link::Lic))
            return;
        // A given id refreshes only its own row when the current queue shows it. Otherwise the
        // whole queue is read again, since the request may have just entered it. In both cases
        // that request is then selected.
        if (assistId != 0) {
            const QString key = QLatin1Char('#') + QString::number(assistId);
            const int row = m_ListView2->indexOfKey(key);
            if (row >= 0)
                refreshQueueRow(row, assistId);
            else
                fillQueue(selectedTab());
            selectAndShow(key);
        } else {
            // Id 0 refills the whole queue and reselects the row that was selected before.
            fillQueue(selectedTab());
            selectAndShow(remembered);
        }
        // Both run even when only one row was refreshed, so the work list and the counters follow
        // the change.
        m_host.Fill_Working();
        Fill_Totais();
    });
}

void RequestQueues::fillQueue(int tab)
{
    const std::optional<QString> sql = QueueQueries::listQuery(tab, userName());
    // The statistics tab has no list statement, so the list is emptied instead.
    if (!sql) {
        m_ListView2->clear();
        return;
    }
    Recordset rs = m_host.cnLic().execute(*sql);
    // Held until the function ends, around the clear and every added row.
    ReportList::Batch batch(*m_ListView2);
    m_ListView2->clear();
    // Built once per statement, so the column positions are looked up once rather than per row.
    const QueueRowReader reader(rs);
    for (; !rs.eof(); rs.moveNext()) {
        const QueueRow r = reader.read(rs);
        const int row = m_ListView2->addRow(r.key, r.texts, r.icon);
        m_ListView2->setRowColor(row, r.color);
        m_ListView2->setRowBold(row, r.bold);
    }
    rs.close();
}

void RequestQueues::refreshQueueRow(int row, int assistId)
{
    Recordset rs = m_host.cnLic().execute(QueueQueries::rowQuery(assistId));
    // When the statement no longer returns the request, the row is left as it was.
    if (!rs.eof()) {
        const QueueRow r = QueueRow::fromRecord(rs);
        for (int c = 0; c < r.texts.size(); ++c)
            m_ListView2->setText(row, c, r.texts[c]);
        m_ListView2->setIcon(row, r.icon);
        m_ListView2->setRowColor(row, r.color);
        m_ListView2->setRowBold(row, r.bold);
    }
    rs.close();
}

void RequestQueues::selectAndShow(const QString &key)
{
    if (!key.isEmpty())
        m_ListView2->selectKey(key); // also scrolls it into view
}

void RequestQueues::Fill_Totais()
{
    guarded(proc("Fill_Totais", ReportRule::Plain), [this] {
        for (int tab = 1; tab <= QueueQueries::kTabCount; ++tab) {
            const std::optional<QString> sql = QueueQueries::counterQuery(tab, userName());
            // Tabs without a counter, 7 and 8, keep their caption unchanged.
            if (!sql)
                continue;
            Recordset rs = m_host.cnLic().execute(*sql);
            // An empty result becomes a null count, which countedCaption shows as 0.
            const QVariant count = rs.eof() ? QVariant() : rs.field(QStringLiteral("no"));
            rs.close();
            // The base caption comes from the tab data, not from the current text, so each count
            // replaces the last instead of piling up: tag T with count 5 gives "T (5)".
            const QString tag = m_TabStrip1->tabData(tab - 1).toString();
            m_TabStrip1->setTabText(tab - 1, QueueQueries::countedCaption(tag, count));
        }
    });
}

bool RequestQueues::openEditor(int assistId)
{
    const EditorOpener &opener = editorOpener();
    // With no opener installed nothing opens, and the caller learns this from the false result.
    if (!opener)
        return false;
    EditorRequest request;
    request.assistId = assistId;
    opener(m_host, request);
    return true;
}

void RequestQueues::mnPedidosNovo_Click()
{
    guarded(proc("mnPedidosNovo_Click", ReportRule::PlainIgnore364, true), [this] { openEditor(0); });
}

void RequestQueues::mnPedidosAbrir_Click()
{
    // An empty list opens nothing.
    if (m_ListView2->rowCount() == 0)
        return;
    guarded(proc("mnPedidosAbrir_Click", ReportRule::Plain, true), [this] {
        const QString key = m_ListView2->selectedKey();
        if (!key.isEmpty())
            openEditor(key.mid(1).toInt());
    });
}

void RequestQueues::mnPedidosProcurar_Click()
{
    guarded(proc("mnPedidosProcurar_Click", ReportRule::Plain), [this] {
        const std::optional<QString> typed =
            ui().inputBox(QStringLiteral("Digite o Nº de Pedido (PA):"),
                          QStringLiteral("Procurar Pedido de Assistência"), QString());
        // Cancelling, or typing only spaces, ends the search without a message.
        if (!typed || typed->trimmed().isEmpty())
            return;
        BusyCursor busy;
        Recordset rs = m_host.cnLic().execute(QueueQueries::searchQuery(*typed));
        const QVariant id = rs.eof() ? QVariant() : rs.field(QStringLiteral("assist_id"));
        rs.close();
        if (!id.isNull()) {
            openEditor(id.toInt());
            return;
        }
        // The busy cursor is dropped before the message box. When a request is found, the cursor
        // stays busy while the editor opens.
        busy.release();
        ui().message(QStringLiteral("PA não encontrado."), MsgIcon::Information, mainTitle());
    });
}

QString RequestQueues::mainTitle()
{
    const QWidget *window = m_host.hostWindow();
    // Empty when the host has no window.
    return window ? window->windowTitle() : QString();
}

void RequestQueues::Command1_Click()
{
    guarded(proc("Command1_Click", ReportRule::Filtered), [this] {
        const std::optional<QString> typed = ui().inputBox(QStringLiteral("Digite o nº de Pedido (PA):"),
                                                           QStringLiteral("Procurar Nº Pedido"), QString());
        // Unlike the menu search, only an empty answer is dropped; an answer of spaces goes to the
        // statement as typed.
        if (!typed || typed->isEmpty())
            return;
        Recordset rs = m_host.cnLic().execute(QueueQueries::searchButtonQuery(*typed));
        if (rs.eof()) {
            rs.close();
            // The message repeats the text exactly as the user typed it.
            ui().message(QStringLiteral("O pedido nº '") + *typed + QStringLiteral("' não existe. "),
                         MsgIcon::Information, mainTitle());
            return;
        }
        const int id = rs.field(QStringLiteral("assist_id")).toInt();
        rs.close();
        // The cursor is busy only while the editor opens, after the recordset is closed.
        BusyCursor busy;
        openEditor(id);
    });
}

} // namespace orvane
