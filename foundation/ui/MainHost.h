#pragma once

#include "foundation/ui/MainLinks.h"

#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QWidget;

namespace orvane {

class ClickableLabel;
class Connection;
class MainAreaSignals;
class ReportList;

// What the record windows and the editor need of the main window, so that they do not
// depend on its class: the two live connections, the session's technician and the
// refreshes they trigger.
class MainHost {
public:
    virtual ~MainHost() = default;
    virtual Connection &cnLic() = 0;
    virtual Connection &cnMain() = 0;
    // The logged-in technician: the caption of FXUtilizador.
    virtual QString userName() const = 0;
    virtual void Fill_Assist(int assistId) = 0;
    virtual void Fill_Working() = 0;
    virtual QWidget *hostWindow() = 0;
};

// The areas of the main window that other parts fill in (work list, daily statistics,
// call log, call-server link): their controls, the session's links, and the requests
// through which the window runs them. An area nobody serves stays empty.
class MainAreas : public MainHost, public MainLinks {
public:
    virtual MainAreaSignals &areaSignals() = 0;

    // Work list.
    virtual ReportList *ListView4() const = 0;
    virtual QCheckBox *FXTodos() const = 0;
    virtual QMenu *mnWorking() const = 0;
    virtual QAction *mnWorkingAbrir() const = 0;
    virtual QAction *mnWorkingPausa() const = 0;
    virtual QAction *mnWorkingTerminar() const = 0;
    // Daily statistics.
    virtual QComboBox *FXUtilizador_ID() const = 0;
    virtual QDateEdit *FXDate() const = 0;
    virtual ReportList *ListView3() const = 0;
    virtual QLineEdit *FXContagem() const = 0;
    // Call log and call-server link.
    virtual ReportList *ListView1() const = 0;
    virtual QDateEdit *FXData_Inicio() const = 0;
    virtual QDateEdit *FXData_Fim() const = 0;
    virtual QMenu *mnCalls() const = 0;
    virtual QAction *mnCallsRegistarPedido() const = 0;
    virtual QAction *mnCallsRefrescar() const = 0;
    virtual QLabel *Label_ISDN() const = 0;
    virtual ClickableLabel *Label_ISDN_Status() const = 0;
};

// How a request editor is opened (new window, Main set, Cliente_Main_ID when known,
// Assist_ID or 0 for new, shown modeless). The request editor installs it; until then
// opening a request is not offered.
struct EditorRequest {
    int assistId = 0;
    int clienteMainId = 0;
    bool closeCheck = false; // run the close check after loading
};
using EditorOpener = std::function<void(MainHost &, const EditorRequest &)>;
void setEditorOpener(EditorOpener opener);
const EditorOpener &editorOpener();

} // namespace orvane
