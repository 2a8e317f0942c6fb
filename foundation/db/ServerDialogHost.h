#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace orvane {

// The "server unreachable" dialog as the connection code sees it. Destroying the object
// unloads the dialog. The widget implementation installs a factory at start-up; without
// one there is no dialog and nobody to wait for.
class ServerDialog : public QObject {
    Q_OBJECT

public:
    ~ServerDialog() override;

    // Shows the dialog modeless and paints it at once.
    virtual void showDialog() = 0;
    virtual void setButtonEnabled(bool enabled) = 0;
    virtual bool isDialogVisible() const = 0;
    // Set by the dialog's button; false when the dialog loads.
    virtual bool tryAgain() const = 0;

    // Processes events until the dialog is hidden (by its button or by closing it).
    void waitUntilHidden();

Q_SIGNALS:
    // Emitted by implementations whenever the dialog goes from visible to hidden.
    void hidden();
};

using ServerDialogFactory = std::function<std::unique_ptr<ServerDialog>()>;

void setServerDialogFactory(ServerDialogFactory factory);
// A new dialog (button enabled, not shown), or null when no implementation is installed.
std::unique_ptr<ServerDialog> createServerDialog();

} // namespace orvane
