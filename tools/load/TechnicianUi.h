#pragma once

#include "foundation/services/UiService.h"

#include <QList>
#include <QQueue>

namespace orvane::load {

// The questions and messages of a workstation under load: every one is recorded, and
// each question is answered as a technician doing the run's actions would.
class TechnicianUi : public UiService {
public:
    struct Call {
        QString kind; // "message", "question", "input"
        QString text;
        QString title;
        MsgIcon icon = MsgIcon::None;
    };

    TechnicianUi();           // installs itself
    ~TechnicianUi() override; // uninstalls itself

    void message(const QString &text, MsgIcon icon, const QString &title) override;
    bool question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    bool openDocument(const QString &pathOrUrl) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    void setBusy(bool busy) override;

    QQueue<QString> inputAnswers; // an empty queue cancels the input box
    QList<Call> calls;
};

} // namespace orvane::load
