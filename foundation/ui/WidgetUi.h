#pragma once

#include "foundation/services/UiService.h"

namespace orvane {

// The UI service on real widgets: modal dialogs parented to the active window, the
// desktop's "open", detached processes and the application's override cursor.
class WidgetUi : public UiService {
public:
    WidgetUi();
    ~WidgetUi() override;

    void message(const QString &text, MsgIcon icon, const QString &title) override;
    void messageWithDetails(const QString &text, MsgIcon icon, const QString &title,
                            const QString &details) override;
    bool question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes) override;
    bool offer(const QString &text, MsgIcon icon, const QString &title, const QString &actionText) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    bool openDocument(const QString &pathOrUrl) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    bool startProgramWithInput(const QString &program, const QStringList &arguments,
                               const QByteArray &input) override;
    void setBusy(bool busy) override;

    int busyDepth() const { return m_busyDepth; }
    // How long the desktop's opener is watched for a failure before the document counts
    // as open.
    static int s_openSettleMs;
    // Message boxes above every window: for a program whose own windows stay on top.
    void setBoxesOnTop(bool on) { m_boxesOnTop = on; }

private:
    int m_busyDepth = 0;
    bool m_boxesOnTop = false;
};

// Qt's own texts (standard buttons, input dialogs, text-field menus) in Portuguese whatever the
// system's language. Returns how many catalogues were found; none leaves Qt's English.
int installPortugueseTranslation();

// Makes one WidgetUi, living to the end of the program, the service behind ui().
void installWidgetUi();

} // namespace orvane
