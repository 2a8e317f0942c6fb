#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace orvane {

class Connection;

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
