#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QAction;
class QCheckBox;
class QMenu;
class QPoint;

namespace orvane {

class MainHost;
class MainLinks;
class ReportList;

// The work in progress of the main window: the counters that are open, a live running
// time per row, and pause, resume, terminate and open from its pop-up menu. It drives the
// main window's widgets; the main window calls Fill_Working, Timer4_Timer and showMenu.
class WorkingList : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        ReportList *ListView4 = nullptr;
        QCheckBox *FXTodos = nullptr;
        QMenu *mnWorking = nullptr;
        QAction *mnWorkingAbrir = nullptr;
        QAction *mnWorkingPausa = nullptr;
        QAction *mnWorkingTerminar = nullptr;
    };

    // Icons of the rows (the list's icon set): running and paused work.
    static QString runningIcon() { return QStringLiteral("1"); }
    static QString pausedIcon() { return QStringLiteral("2"); }

    // Cells of ListView4; the last two are hidden.
    enum Column { ColId = 0, ColUtilizador, ColProblema, ColDuracao, ColTecnico, ColInicio };

    // links: whether the application database may be used.
    WorkingList(MainHost &host, const MainLinks &links, const Widgets &widgets, QObject *parent = nullptr);

    void Fill_Working();
    void Timer4_Timer();
    // Right-button release over the list; itemClicked is the main window's item-click flag.
    void showMenu(bool itemClicked, const QPoint &globalPos);
    void mnWorkingAbrir_Click();
    void mnWorkingPausa_Click();
    void mnWorkingTerminar_Click();

    static QString fillSql(bool todos, const QString &userName);
    // The live display of a stretch: "Nn:Ss" under an hour, then "Hh:Nn:Ss" with the whole
    // hours, so a stretch left running over a weekend reads "51:05:10" rather than starting
    // again from 00 every day. A start ahead of this workstation's clock shows "00:00".
    static QString durationText(const QDateTime &start, const QDateTime &now);

private:
    int selectedId() const; // 0 when no row is selected

    MainHost &m_host;
    Widgets m_w;
    const MainLinks &m_links;
};

} // namespace orvane
