#pragma once

#include "requests/RequestStore.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace orvane {

// Shown by the editor's save when someone else changed a field of the request that the
// technician changed too: what changed (and who booked time meanwhile), and the choice to
// reload, to write over it or to go back to editing. Closing it goes back to editing.
class frmConflito : public QDialog {
    Q_OBJECT

public:
    enum class Choice { BackToEditing, Reload, Overwrite };

    frmConflito(int assistId, const RequestStore::SaveResult &conflict, QWidget *owner = nullptr);
    ~frmConflito() override;

    Choice choice = Choice::BackToEditing;

    QPlainTextEdit *FXAlteracoes = nullptr;
    QPushButton *Command1 = nullptr; // "&Recarregar"
    QPushButton *Command2 = nullptr; // "&Gravar por cima"
    QPushButton *Command3 = nullptr; // "&Voltar à edição"

    // The list of changes as shown.
    static QString changesText(const RequestStore::SaveResult &conflict);

private:
    void choose(Choice c);
};

} // namespace orvane
