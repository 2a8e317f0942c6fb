#pragma once

#include "requests/RequestEditor.h"

#include <functional>

class QDialog;

namespace orvane {

class Connection;

// Asks the request editor's questions with the request windows: the chooser of a new
// request, the conflict window, the hour-limit justification and the unsaved-changes box,
// each modal over the editor's window; and moves the focus and fills the clipboard for it.
class RequestEditorDialogs : public RequestEditor::Questions {
public:
    RequestEditorDialogs(QDialog &window, std::function<Connection &()> cn, std::function<void(int)> report);

    std::optional<int> chooseKind() override;
    RequestEditor::ConflictChoice resolveConflict(int assistId,
                                                  const RequestStore::SaveResult &conflict) override;
    bool justifyLimit(int clienteId, int assistId) override;
    RequestEditor::LeaveChoice confirmLeave() override;
    void focusControl(const QString &name) override;
    void startReport(int index) override;
    void keepText(const QString &text) override;

    // The hour-limit justification, also from the toolbar; false when it was cancelled.
    static bool runJustification(Connection &cn, QWidget *owner, int clienteId, int assistId);

private:
    QDialog &m_window;
    std::function<Connection &()> m_cn;
    std::function<void(int)> m_report;
};

} // namespace orvane
