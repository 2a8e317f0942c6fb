/*
 * Fills the daily statistics list with one technician's bookings for the chosen day, each joined
 * to its request row from the view. Rows are keyed "#id", and their minutes are summed into an
 * hours field. The calendar's click and activate signals, plus its date change, are coordinated
 * through m_dayChanging and zero-delay timers: a pick that also changes the date leaves the refill
 * to the date change. Fill_Stats runs inside guarded and returns before touching the list when
 * licServerUp is false.
 */
#include "worktime/DailyStats.h"

#include "foundation/db/Connection.h"
#include "foundation/db/ListField.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/MainHost.h"
#include "foundation/ui/ReportList.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>
#include <cmath>
#include <utility>

namespace orvane {

namespace {

// The WHERE is left open, and statsSql appends the technician and day conditions. The LEFT JOIN
// keeps bookings with no matching view row, so their view columns come back null.
const QString kSelect = QStringLiteral(
    "SELECT tbAssist_Details.id, tbAssist_Details.data as data_detail, tbAssist_Details.duracao as "
    "duracao_detail, "
    "tbAssist_Details.tecnico as tecnico_detail, vwAssist_software.* FROM tbAssist_Details LEFT JOIN "
    "vwAssist_software ON tbAssist_Details.assist_id = vwAssist_software.assist_id WHERE ");

// The key is "#" followed by the id rounded to a whole number, so 41.6 gives "#42". An id with no
// number value gives just "#".
QString keyOf(const QVariant &id)
{
    const std::optional<double> n = numberValue(id);
    return n ? QStringLiteral("#") + QString::number(qRound64(*n)) : QStringLiteral("#");
}

} // namespace

DailyStats::DailyStats(MainHost &host, const MainLinks &links, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_host(host), m_w(widgets), m_links(links)
{
    // A day picked in the calendar refreshes the list also when it is the day already
    // shown; a pick that changes the day is refreshed by the change itself.
    if (QCalendarWidget *calendar = m_w.FXDate ? m_w.FXDate->calendarWidget() : nullptr) {
        // Only a date change made while the calendar popup is visible sets the flag. It stays set
        // until the event loop runs again, so it covers the click signals raised for the same
        // pick.
        connect(m_w.FXDate, &QDateEdit::dateChanged, this, [this, calendar] {
            if (!calendar->isVisible())
                return;
            m_dayChanging = true;
            QTimer::singleShot(0, this, [this] { m_dayChanging = false; });
        });
        connect(calendar, &QCalendarWidget::clicked, this, &DailyStats::dayPicked);
        connect(calendar, &QCalendarWidget::activated, this, &DailyStats::dayPicked);
    }
}

// dateChanged may come before or after the click signals. When it came before, the flag is already
// set here. When it comes after in the same event, the deferred check below sees the flag and
// skips the refill.
void DailyStats::dayPicked()
{
    // The picker takes the day before or after this signal: looked at once the pick is over.
    if (m_dayChanging)
        return;
    QTimer::singleShot(0, this, [this] {
        if (!m_dayChanging)
            Fill_Stats();
    });
}

// A booking at D 23:59 satisfies ">= from" and "< to" and is listed. One at D+1 00:00 is left to
// the next day. With no technician, the condition becomes "tecnico is null", which matches the
// bookings that have no technician.
QString DailyStats::statsSql(const std::optional<QString> &tecnico, const QDate &day)
{
    // The day is [D 00:00, D+1 00:00): a booking in its last minute is on it.
    const QString from = SqlValue(QDateTime(day, QTime(0, 0)), SqlDate);
    const QString to = SqlValue(QDateTime(day.addDays(1), QTime(0, 0)), SqlDate);
    const QString who = tecnico ? QStringLiteral("tbAssist_Details.tecnico = ") + SqlValue(*tecnico, SqlText)
                                : QStringLiteral("tbAssist_Details.tecnico is null");
    return kSelect + who + QStringLiteral(" AND tbAssist_Details.data >= ") + from +
           QStringLiteral(" AND tbAssist_Details.data < ") + to;
}

// The match is case-sensitive: "P1" gives "4", "P2" gives "3", "P3" gives "2" and "C" gives "1".
// Null and any other value give an empty string, so the row gets no picture.
QString DailyStats::iconFor(const QVariant &icon)
{
    const QString name = isNullValue(icon) ? QString() : icon.toString();
    if (name == QLatin1String("P1"))
        return QStringLiteral("4");
    if (name == QLatin1String("P2"))
        return QStringLiteral("3");
    if (name == QLatin1String("P3"))
        return QStringLiteral("2");
    if (name == QLatin1String("C"))
        return QStringLiteral("1");
    return {};
}

// The result is rounded to hundredths of an hour: 95 minutes is 1.5833 hours, which becomes
// 158.33, then 158, then 1.58.
double DailyStats::hoursOf(double minutes)
{
    // nearbyint rounds in the default mode, which takes halves to the even neighbour.
    return std::nearbyint(minutes / 60.0 * 100.0) / 100.0;
}

void DailyStats::Fill_Stats()
{
    Procedure p;
    p.object = QStringLiteral("frmMain");
    p.procedure = QStringLiteral("Fill_Stats");
    p.rule = ReportRule::Plain;
    p.busy = true;
    guarded(p, [this] {
        ReportList *list = m_w.ListView3;
        // The selected key is taken before the list is cleared so the same booking can be selected
        // again after the refill.
        const QString remembered = list->currentRow() >= 0 ? list->selectedKey() : QString();
        if (!m_links.licServerUp())
            return;

        list->clear();
        // When the combo has no current entry, the query looks for bookings with a null
        // technician.
        const std::optional<QString> tecnico = m_w.FXUtilizador_ID->currentIndex() >= 0
                                                   ? std::optional(m_w.FXUtilizador_ID->currentText())
                                                   : std::nullopt;
        double total = 0;
        Recordset rs = m_host.cnLic().execute(statsSql(tecnico, m_w.FXDate->date()));
        {
            // The batch ends with this scope, before the recordset is closed, the selection
            // restored and the total written.
            ReportList::Batch batch(*list);
            while (!rs.eof()) {
                const QVariant minutes = rs.field(QStringLiteral("duracao_detail"));
                // A booking whose request is gone from the view is still listed, without an
                // icon: the total counts it, so the list shows it.
                list->addRow(keyOf(rs.field(QStringLiteral("id"))),
                             {ListField(rs, QStringLiteral("data_detail"), ListDateTime),
                              ListField(rs, QStringLiteral("duracao_detail"), ListWhole),
                              ListField(rs, QStringLiteral("cliente"), ListText),
                              ListField(rs, QStringLiteral("utilizador"), ListText),
                              ListField(rs, QStringLiteral("descrit"), ListText),
                              ListField(rs, QStringLiteral("status"), ListText),
                              ListField(rs, QStringLiteral("date_closed"), ListDateTime),
                              ListField(rs, QStringLiteral("tecnico"), ListText)},
                             iconFor(rs.field(QStringLiteral("icon"))));
                // A null or non-numeric duration adds nothing to the total, but its row is still
                // listed.
                if (const std::optional<double> m = numberValue(minutes))
                    total += *m;
                rs.moveNext();
            }
        }
        rs.close();

        if (!remembered.isEmpty())
            list->selectKey(remembered);
        // The summed minutes are written as hours, so 30 plus 45 minutes shows 1.25.
        SetControlValue(m_w.FXContagem, hoursOf(total), FieldGeneral);
    });
}

} // namespace orvane
