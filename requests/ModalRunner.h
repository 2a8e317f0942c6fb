#pragma once

#include <functional>

class QDialog;

namespace orvane {

// How the request windows show their modal dialogs (the new-request chooser, the
// hour-limit justification). Tests install a runner that drives the dialog's own
// buttons instead of blocking in exec().
using ModalRunner = std::function<void(QDialog &)>;
void setModalRunner(ModalRunner runner); // empty restores exec()
void runModal(QDialog &dialog);

} // namespace orvane
