/*
 * Keeps one process-wide dialog factory, hands out dialogs from it, and blocks a caller in a local
 * event loop until the dialog hides or is destroyed.
 */
#include "foundation/db/ServerDialogHost.h"

#include <QEventLoop>

namespace orvane {

namespace {
ServerDialogFactory &factory()
{
    static ServerDialogFactory instance;
    return instance;
}
} // namespace

ServerDialog::~ServerDialog() = default;

void ServerDialog::waitUntilHidden()
{
    QEventLoop loop;
    connect(this, &ServerDialog::hidden, &loop, &QEventLoop::quit);
    // Quitting on destruction as well ends the wait if the dialog object is deleted while the loop
    // runs.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Checked after connecting so a hide in between cannot be missed.
    if (isDialogVisible())
        loop.exec();
}

void setServerDialogFactory(ServerDialogFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<ServerDialog> createServerDialog()
{
    if (!factory())
        return nullptr;
    return factory()();
}

} // namespace orvane
