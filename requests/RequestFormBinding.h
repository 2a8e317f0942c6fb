#pragma once

#include <QObject>

namespace orvane {

class RequestEditor;
class RequestEditorForm;

// Keeps the request editor's controls and the form of its RequestEditor in step: a change
// of a control reaches the form at once (the draft timer reads it), and what the editor
// changed is shown.
class RequestFormBinding : public QObject {
    Q_OBJECT

public:
    RequestFormBinding(RequestEditor &editor, RequestEditorForm &controls, QObject *parent);

    void read(); // the controls into the form
    void show(); // the form into the controls

private:
    RequestEditor &m_editor;
    RequestEditorForm &m_c;
    bool m_showing = false;
};

} // namespace orvane
