/*
 * Declares the UiService implementation behind Faultline's dialogs, where each method turns one
 * service request into a Qt dialog, a desktop call, a detached process or a cursor change.
 */
#pragma once

#include "foundation/services/UiService.h"

namespace orvane {

// Faultline's message boxes: always on top, since its own windows are.
class MessageBoxUi : public UiService {
public:
    void message(const QString &text, MsgIcon icon, const QString &title) override;
    bool question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    bool openDocument(const QString &pathOrUrl) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    // Calls pair up: true pushes a wait cursor, and false pops one.
    void setBusy(bool busy) override;
};

} // namespace orvane
