/*
 * Creates the work-in-progress list and the daily statistics controllers over the main window's
 * widgets, with the window passed as both host and links. Both controllers are parented to the
 * host window. The main-area signals are then wired to their slots: three go to the work list, and
 * fillStats goes to the statistics.
 */
#include "worktime/Install.h"

#include "foundation/ui/MainAreaSignals.h"
#include "foundation/ui/MainHost.h"
#include "worktime/DailyStats.h"
#include "worktime/WorkingList.h"

#include <QWidget>

namespace orvane {

void installWorktime(MainAreas &window)
{
    auto *working =
        new WorkingList(window, window,
                        {window.ListView4(), window.FXTodos(), window.mnWorking(), window.mnWorkingAbrir(),
                         window.mnWorkingPausa(), window.mnWorkingTerminar()},
                        window.hostWindow());
    MainAreaSignals &areas = window.areaSignals();
    // Filling, the timer tick and the context menu of the work list all arrive through the shared
    // area signals object, not from the widgets directly.
    QObject::connect(&areas, &MainAreaSignals::fillWorking, working, &WorkingList::Fill_Working);
    QObject::connect(&areas, &MainAreaSignals::timer4, working, &WorkingList::Timer4_Timer);
    QObject::connect(&areas, &MainAreaSignals::workingMenu, working, &WorkingList::showMenu);

    auto *stats = new DailyStats(
        window, window, {window.FXUtilizador_ID(), window.FXDate(), window.ListView3(), window.FXContagem()},
        window.hostWindow());
    QObject::connect(&areas, &MainAreaSignals::fillStats, stats, &DailyStats::Fill_Stats);
}

} // namespace orvane
