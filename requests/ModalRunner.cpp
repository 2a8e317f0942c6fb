/*
 * Keeps one process-wide runner; runModal calls it when it is set and falls back to the dialog's
 * exec() otherwise.
 */
#include "requests/ModalRunner.h"

#include <QDialog>

namespace orvane {

namespace {
ModalRunner &runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

void setModalRunner(ModalRunner r)
{
    runner() = std::move(r);
}

void runModal(QDialog &dialog)
{
    if (runner())
        runner()(dialog);
    else
        dialog.exec();
}

} // namespace orvane
