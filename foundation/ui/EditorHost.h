#pragma once

#include <QString>
#include <functional>

class QComboBox;
class QWidget;

namespace orvane {

class MainHost;

// What the windows opened from the request editor (end users, letters, e-mail reports,
// messaging, terminal, status) need of it, so that they do not depend on its class.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual MainHost *mainHost() = 0;     // the editor's Main; may be null
    virtual QWidget *editorWindow() = 0;  // owner of the windows it opens; its title is the caption
    virtual int assistId() const = 0;     // 0 while the request was never saved
    virtual int clienteMainId() const = 0;
    virtual QComboBox *clienteBox() = 0;     // FXCliente_Main_ID
    virtual QComboBox *utilizadorBox() = 0;  // FXUtilizador_ID
    virtual bool singleUserLetters() const = 0; // set while "Carta" runs
    // The editor's terminal launch (reached from the messaging window).
    virtual void launchTerminal() = 0;
};

// Actions other subsystems give the editor, by key: the toolbar keys "Novo", "Abrir",
// "Msg", "Status", "Terminal", "Carta", "Cartas", "Envol", and "Email0", "Email1",
// "Email2" for the three report buttons. A key without an action is shown disabled.
using EditorAction = std::function<void(EditorHost &)>;
void setEditorAction(const QString &key, EditorAction action);
const EditorAction *editorAction(const QString &key); // nullptr when none

} // namespace orvane
