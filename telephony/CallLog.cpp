/*
 * Fills the main window's call list from the main database for the chosen date range, writes the
 * answered check back, and opens a request editor for the caller's customer, found by key in the
 * licence database. A new call arrives through showNewCall, which reloads, selects the newest row,
 * raises the window and posts a desktop notification. That notification's actions return through
 * CallNotifier signals to raiseWindow and registerFromNotification. Rows are keyed "#" + rdis_id,
 * and a hidden chave column links each row to a customer.
 */
#include "telephony/CallLog.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/MainLinks.h"
#include "foundation/ui/ReportList.h"
#include "telephony/CallNotifier.h"
#include "telephony/CallQueries.h"
#include "telephony/CallRow.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QWidget>

namespace orvane {

namespace {

const QString kCallIcon = QStringLiteral("1");

const ProcedureNames proc(QStringLiteral("frmMain"));

} // namespace

CallLog::CallLog(MainHost &host, const MainLinks &links, CallLogView view, QObject *parent)
    : QObject(parent), m_host(host), m_links(links), m_view(std::move(view)),
      m_notifier(new CallNotifier(QDBusConnection::sessionBus(), this))
{
    connect(m_notifier, &CallNotifier::showRequested, this, &CallLog::raiseWindow);
    connect(m_notifier, &CallNotifier::registerRequested, this, &CallLog::registerFromNotification);
    connect(m_view.ListView1, &ReportList::rowCheckToggled, this, &CallLog::ListView1_ItemCheck);
    connect(m_view.mnCallsRegistarPedido, &QAction::triggered, this, &CallLog::mnCallsRegistarPedido_Click);
    connect(m_view.mnCallsRefrescar, &QAction::triggered, this, &CallLog::Fill_Calls);
}

void CallLog::Fill_Calls()
{
    ReportList *list = m_view.ListView1;
    guarded(proc("Fill_Calls", true), [&] {
        // The selection is kept across the reload and restored after it; with none, the last row
        // is selected, which is the highest rdis_id given the query's order.
        const QString remembered = list->rowCount() > 0 ? list->selectedKey() : QString();
        // With the main server down the list keeps its current rows.
        if (!m_links.mainServerUp())
            return;
        Recordset rs;
        try {
            rs = m_host.cnMain().execute(
                CallQueries::calls(m_view.FXData_Inicio->date(), m_view.FXData_Fim->date()));
        } catch (const OrvaneError &) {
            return; // the list keeps what it showed
        }
        {
            // Scoped so the batch ends before the selection below is made.
            ReportList::Batch batch(*list);
            list->clear();
            for (; !rs.eof(); rs.moveNext()) {
                // The first joined row read for an rdis_id supplies the name and chave shown;
                // later duplicates are skipped.
                const CallRow call = CallRow::fromRecord(rs);
                // A number shared by several contacts returns the call once per contact.
                if (list->indexOfKey(call.key) >= 0)
                    continue;
                const int row = list->addRow(call.key, call.texts, kCallIcon);
                list->setChecked(row, call.answered);
            }
            rs.close();
        }
        if (!remembered.isEmpty())
            list->selectKey(remembered);
        else if (list->rowCount() > 0)
            list->selectKey(list->keyAt(list->rowCount() - 1));
    });
}

void CallLog::ListView1_ItemCheck(int row, bool checked)
{
    ReportList *list = m_view.ListView1;
    guarded(proc("ListView1_ItemCheck"), [&] {
        // A key of "#123" gives "123" after mid(1), and then 123.
        const qint64 rdisId = list->keyAt(row).mid(1).toLongLong();
        // The database is written first; if execute throws, the Estado text keeps its old value.
        m_host.cnMain().execute(CallQueries::setAnswered(rdisId, checked));
        list->setText(row, CallRow::kEstado, CallRow::estado(checked));
    });
}

void CallLog::showMenu(bool itemClicked, const QPoint &globalPos)
{
    // Without a request editor there is nothing to register the call in.
    m_view.mnCallsRegistarPedido->setEnabled(itemClicked && bool(editorOpener()));
    m_view.mnCalls->popup(globalPos);
}

void CallLog::mnCallsRegistarPedido_Click()
{
    ReportList *list = m_view.ListView1;
    guarded(proc("mnCallsRegistarPedido_Click"), [&] {
        if (list->rowCount() == 0)
            return;
        // Empty when the caller's number matched no contact, because the LEFT JOIN leaves chave
        // NULL.
        const QString chave = list->text(list->currentRow(), CallRow::kChave);
        if (chave.isEmpty() || !m_links.licServerUp())
            return;
        Recordset rs = m_host.cnLic().execute(CallQueries::customerByKey(chave));
        // No matching customer, or an id of 0, falls through to the message below.
        const int clienteMainId = rs.eof() ? 0 : rs.field(QStringLiteral("cliente_main_id")).toInt();
        rs.close();
        if (clienteMainId != 0) {
            BusyCursor busy;
            // If no editor opener is set, nothing opens and no message is shown.
            if (const EditorOpener &open = editorOpener()) {
                EditorRequest request;
                request.clienteMainId = clienteMainId;
                open(m_host, request);
            }
            return;
        }
        ui().message(
            QStringLiteral(
                "Não é possível determinar o contrato de assistencia associado a esta chamada telefónica."),
            MsgIcon::Information, m_host.hostWindow()->windowTitle());
    });
}

void CallLog::showNewCall()
{
    ReportList *list = m_view.ListView1;
    // A call after midnight falls outside yesterday's range.
    const QDate today = clock().now().date();
    // Only moves the end date forward; the start date is left alone.
    if (m_view.FXData_Fim->date() < today)
        m_view.FXData_Fim->setDate(today);
    Fill_Calls();
    // The newest call is selected even when Fill_Calls restored an earlier selection.
    if (list->rowCount() > 0)
        list->selectKey(list->keyAt(list->rowCount() - 1));
    raiseWindow();
    notifyNewCall();
}

void CallLog::raiseWindow()
{
    ReportList *list = m_view.ListView1;
    QWidget *window = m_host.hostWindow();
    // Raised rather than made top-most: on X11 toggling the stay-on-top flag re-creates
    // the window, which would move it and lose its fixed geometry.
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    window->raise();
    window->activateWindow();
    // Focus is given only when the list can take it.
    if (window->isVisible() && list->isEnabled())
        list->setFocus();
}

void CallLog::notifyNewCall()
{
    if (!m_links.takesCalls())
        return;
    ReportList *list = m_view.ListView1;
    const int row = list->rowCount() - 1;
    // An empty list still posts a notification, with empty texts and no register action.
    if (row < 0) {
        m_notifier->notifyCall({}, {}, {}, false);
        return;
    }
    const QString key = list->keyAt(row);
    // The register action is offered only when the row has a customer key and an editor can be
    // opened, matching the menu's rule.
    const bool known = !list->text(row, CallRow::kChave).isEmpty() && bool(editorOpener());
    // Columns 1 and 2 are the caller's number and the contact name.
    m_notifier->notifyCall(key, list->text(row, 1), list->text(row, 2), known);
}

void CallLog::registerFromNotification(const QString &callKey)
{
    // The call the notification was about, then the menu's own action on it.
    ReportList *list = m_view.ListView1;
    // A key that is no longer in the list is ignored, for example after a reload with other dates.
    if (callKey.isEmpty() || list->indexOfKey(callKey) < 0)
        return;
    list->selectKey(callKey);
    mnCallsRegistarPedido_Click();
}

} // namespace orvane
