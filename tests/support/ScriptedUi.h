#pragma once

#include "foundation/services/UiService.h"

#include <QList>
#include <QQueue>

namespace orvane {

// A UI service for tests: records every interaction and answers from scripted queues.
// An unscripted question takes its default answer, an unscripted input box is cancelled.
class ScriptedUi : public UiService {
public:
    struct Call {
        QString kind; // "message", "question", "input", "open", "start"
        QString text;
        QString title;
        MsgIcon icon = MsgIcon::None;
        QStringList arguments; // program arguments for "start"
        QByteArray input;      // standard input given to a "start"
        QString details;       // a message's details
    };

    ScriptedUi();           // installs itself
    ~ScriptedUi() override; // uninstalls itself

    void message(const QString &text, MsgIcon icon, const QString &title) override;
    void messageWithDetails(const QString &text, MsgIcon icon, const QString &title,
                            const QString &details) override;
    bool question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    bool openDocument(const QString &pathOrUrl) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    bool startProgramWithInput(const QString &program, const QStringList &arguments,
                               const QByteArray &input) override;
    void setBusy(bool busy) override;

    QQueue<bool> questionAnswers;
    QQueue<std::optional<QString>> inputAnswers;
    bool startResult = true;
    bool openResult = true;

    QList<Call> calls;
    int busyDepth = 0;
    int busyMaxDepth = 0;

    QStringList messages() const; // texts of "message" calls, in order
    void clear();
};

} // namespace orvane
