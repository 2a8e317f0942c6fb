/*
 * Shows the open work counters of the main window's list and acts on them. Fill_Working reads
 * every request whose counter is non-zero, optionally only the logged-in user's, and keys each row
 * "#id" so rows are updated in place, added or dropped while the selection is kept. Timer4_Timer
 * derives each row's running time from the hidden start cell. A "..." duration marks a paused row,
 * and showMenu reads that marker to choose "Pausa" or "Retomar". Pause, resume and terminate go
 * through WorkCounter, then either patch the row or refill the whole list through the host.
 */
#include "worktime/WorkingList.h"

#include "foundation/db/Connection.h"
#include "foundation/db/ListField.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"
#include "worktime/WorkCounter.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSet>
#include <QWidget>
#include <utility>

namespace orvane {

namespace {

// Written to the duration cell of every row without a start time; showMenu compares against this
// exact text to tell a paused row.
const QString kNotComputed = QStringLiteral("...");
const QString kRunningIcon = WorkingList::runningIcon();
const QString kPausedIcon = WorkingList::pausedIcon();
// Error number raised when a start cell cannot be read back as a date.
constexpr int kErrTypeMismatch = 13;

const ProcedureNames proc(QStringLiteral("frmMain"));

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Builds the row key from the id rounded to a whole number, e.g. 42.0 gives "#42"; a value that is
// not a number gives an empty key.
QString keyOf(const QVariant &assistId)
{
    const std::optional<double> n = numberValue(assistId);
    return n ? QStringLiteral("#") + QString::number(qRound64(*n)) : QString();
}

} // namespace

WorkingList::WorkingList(MainHost &host, const MainLinks &links, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_host(host), m_w(widgets), m_links(links)
{
    connect(m_w.mnWorkingAbrir, &QAction::triggered, this, &WorkingList::mnWorkingAbrir_Click);
    connect(m_w.mnWorkingPausa, &QAction::triggered, this, &WorkingList::mnWorkingPausa_Click);
    connect(m_w.mnWorkingTerminar, &QAction::triggered, this, &WorkingList::mnWorkingTerminar_Click);
    connect(m_w.ListView4, &ReportList::rowActivated, this, &WorkingList::mnWorkingAbrir_Click);
}

QString WorkingList::fillSql(bool todos, const QString &userName)
{
    if (todos)
        return QStringLiteral("SELECT * FROM vwAssist_software WHERE activo <> 0 ");
    return QStringLiteral("SELECT * FROM vwAssist_software WHERE activo <> 0 AND activo_user = ") +
           SqlValue(userName, SqlText);
}

QString WorkingList::durationText(const QDateTime &start, const QDateTime &now)
{
    // Whole seconds, truncated and clamped at zero, so a start ahead of now reads "00:00"; e.g.
    // 3725 s gives hours 1, minutes 62 % 60 = 2, seconds 5, so "01:02:05", while 125 s gives
    // "02:05".
    const qint64 secs = std::max<qint64>(0, wallClockMsecsBetween(start, now) / 1000);
    const QString minSec = twoDigits(secs / 60 % 60) + QLatin1Char(':') + twoDigits(secs % 60);
    if (secs < 3600)
        return minSec;
    return twoDigits(secs / 3600) + QLatin1Char(':') + minSec;
}

int WorkingList::selectedId() const
{
    const QString key = m_w.ListView4->selectedKey();
    // Drops the leading "#" of the key, so "#17" gives 17; a tail that is not a number also gives
    // 0, which callers treat as no selection.
    return key.isEmpty() ? 0 : key.mid(1).toInt();
}

void WorkingList::Fill_Working()
{
    guarded(proc("Fill_Working", ReportRule::Plain, true), [this] {
        ReportList *list = m_w.ListView4;
        // Kept before the refill so the same request is selected again after rows are updated,
        // added or removed.
        const QString remembered = list->rowCount() > 0 ? list->selectedKey() : QString();
        // Without the application database the list is left exactly as it was.
        if (!m_links.licServerUp())
            return;

        QSet<QString> seen;
        Recordset rs = m_host.cnLic().execute(fillSql(m_w.FXTodos->isChecked(), m_host.userName()));
        while (!rs.eof()) {
            const QString key = keyOf(rs.field(QStringLiteral("assist_id")));
            const QStringList cells = {ListField(rs, QStringLiteral("assist_id"), ListWhole),
                                       ListField(rs, QStringLiteral("utilizador"), ListText),
                                       ListField(rs, QStringLiteral("descrit"), ListText),
                                       kNotComputed,
                                       ListField(rs, QStringLiteral("tecnico"), ListText),
                                       ListField(rs, QStringLiteral("activo_data_inicio"), ListDateTime)};
            // No start time means the counter is paused, so the row gets the paused icon.
            const QString icon = cells.at(ColInicio).trimmed().isEmpty() ? kPausedIcon : kRunningIcon;
            int row = list->indexOfKey(key);
            if (row >= 0) {
                // Columns from ColUtilizador to ColInicio are rewritten, including the duration,
                // which goes back to "..." until the next Timer4_Timer tick; the id cell already
                // matches the key.
                for (int c = ColUtilizador; c <= ColInicio; ++c)
                    list->setText(row, c, cells.at(c));
                list->setIcon(row, icon);
            } else {
                row = list->addRow(key, cells, icon);
            }
            seen.insert(key);
            list->setToolTip(row, ColId, valueText(rs.field(QStringLiteral("activo_user"))));
            rs.moveNext();
        }
        rs.close();

        // Walks backwards so that removing a row does not shift rows that are still to be checked.
        for (int r = list->rowCount() - 1; r >= 0; --r) {
            if (!seen.contains(list->keyAt(r)))
                list->removeRow(r);
        }
        if (!remembered.isEmpty())
            list->selectKey(remembered);
    });
}

void WorkingList::Timer4_Timer()
{
    guarded(proc("Timer4_Timer", ReportRule::Filtered, false), [this] {
        ReportList *list = m_w.ListView4;
        const QDateTime now = clock().now();
        for (int r = 0; r < list->rowCount(); ++r) {
            const QString start = list->text(r, ColInicio).trimmed();
            QString shown = kNotComputed;
            if (!start.isEmpty()) {
                const std::optional<QDateTime> t = dateValue(start);
                // A start cell that is not a date aborts the whole tick with a type-mismatch
                // error.
                if (!t)
                    throw OrvaneError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
                shown = durationText(*t, now);
            }
            // A cell is written only when its text differs from what is already shown.
            if (list->text(r, ColDuracao) != shown)
                list->setText(r, ColDuracao, shown);
        }
    });
}

void WorkingList::showMenu(bool itemClicked, const QPoint &globalPos)
{
    for (QAction *a : {m_w.mnWorkingAbrir, m_w.mnWorkingPausa, m_w.mnWorkingTerminar})
        a->setEnabled(itemClicked);
    if (itemClicked) {
        const ReportList *list = m_w.ListView4;
        // Paused is judged from the displayed duration, not from the database; pauseOrResumeState
        // reports Changed when the stored state no longer matches.
        const bool paused = list->text(list->currentRow(), ColDuracao) == kNotComputed;
        m_w.mnWorkingPausa->setText(paused ? QStringLiteral("Retomar") : QStringLiteral("Pausa"));
    }
    m_w.mnWorking->popup(globalPos);
}

void WorkingList::mnWorkingAbrir_Click()
{
    if (m_w.ListView4->rowCount() == 0)
        return;
    guarded(proc("mnWorkingAbrir_Click", ReportRule::Plain, true), [this] {
        const int id = selectedId();
        const EditorOpener &opener = editorOpener();
        if (id != 0 && opener)
            opener(m_host, EditorRequest{id, 0, false});
    });
}

void WorkingList::mnWorkingPausa_Click()
{
    if (m_w.ListView4->rowCount() == 0)
        return;
    guarded(proc("mnWorkingPausa_Click", ReportRule::Plain, true), [this] {
        ReportList *list = m_w.ListView4;
        const int row = list->currentRow();
        const int id = selectedId();
        if (id == 0)
            return;
        WorkCounter counter(m_host.cnLic(), m_host.userName());
        // Only a pause is patched locally. Resumed needs the new start time from the database, and
        // Stopped and Changed mean the row no longer reflects the stored counter, so those
        // outcomes refill the list.
        switch (counter.pauseOrResumeState(id)) {
        case WorkCounter::PauseResult::Paused:
            list->setText(row, ColInicio, QString());
            // Shown at once, so the menu offers "Retomar" before the next tick.
            list->setText(row, ColDuracao, kNotComputed);
            list->setIcon(row, kPausedIcon);
            break;
        case WorkCounter::PauseResult::Resumed:
        case WorkCounter::PauseResult::Stopped:
        case WorkCounter::PauseResult::Changed:
            m_host.Fill_Working();
            break;
        case WorkCounter::PauseResult::NotFound:
            break;
        }
    });
}

void WorkingList::mnWorkingTerminar_Click()
{
    if (m_w.ListView4->rowCount() == 0)
        return;
    guarded(proc("mnWorkingTerminar_Click", ReportRule::Plain, false), [this] {
        ReportList *list = m_w.ListView4;
        const int row = list->currentRow();
        const int id = selectedId();
        if (id == 0)
            return;
        const QString question = QStringLiteral("Deseja mesmo terminar o trabalho nº ") +
                                 list->text(row, ColId) + QStringLiteral(" (") +
                                 list->text(row, ColUtilizador) + QStringLiteral(") ?");
        const QWidget *window = m_host.hostWindow();
        if (!ui().question(question, MsgIcon::Question, window ? window->windowTitle() : QString(), true))
            return;
        BusyCursor busy;
        WorkCounter counter(m_host.cnLic(), m_host.userName());
        // False means the request is gone, so the editor is not opened and the list is not
        // refilled.
        if (!counter.terminate(id))
            return;
        if (const EditorOpener &opener = editorOpener())
            opener(m_host, EditorRequest{id, 0, true});
        m_host.Fill_Working();
    });
}

} // namespace orvane
