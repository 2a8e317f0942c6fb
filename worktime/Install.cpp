#include "worktime/Install.h"

#include "foundation/ui/MainHost.h"
#include "worktime/DailyStats.h"
#include "worktime/WorkingList.h"

#include <QWidget>

namespace orvane {

void installWorktime(MainAreas &window)
{
    auto licUp = [&window] { return window.licServerUp(); };

    auto *working =
        new WorkingList(window,
                        {window.ListView4(), window.FXTodos(), window.mnWorking(), window.mnWorkingAbrir(),
                         window.mnWorkingPausa(), window.mnWorkingTerminar()},
                        licUp, window.hostWindow());
    window.fillWorkingHook = [working] { working->Fill_Working(); };
    window.timer4Hook = [working] { working->Timer4_Timer(); };
    window.workingMenuHook = [working](bool itemClicked, const QPoint &at) {
        working->showMenu(itemClicked, at);
    };

    auto *stats = new DailyStats(
        window, {window.FXUtilizador_ID(), window.FXDate(), window.ListView3(), window.FXContagem()}, licUp,
        window.hostWindow());
    window.fillStatsHook = [stats] { stats->Fill_Stats(); };
}

} // namespace orvane
