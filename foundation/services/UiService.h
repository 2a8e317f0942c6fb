#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };

// Every modal interaction of the program goes through this service, so tests script
// the answers and read what was asked. The widget implementation lives in
// orvane_widgets; without one installed, messages go to stderr and questions take
// their default answer.
class UiService {
public:
    virtual ~UiService();

    // A message box with only an OK button.
    virtual void message(const QString &text, MsgIcon icon, const QString &title) = 0;
    // The same with details for those who mend the fault, shown only on request ("Mostrar
    // detalhes"). By default they follow the text.
    virtual void messageWithDetails(const QString &text, MsgIcon icon, const QString &title,
                                    const QString &details);
    // A Yes/No question; true means Yes.
    virtual bool question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes) = 0;
    // A message with one more button beside OK that offers a follow-up (for example
    // "Abrir pasta"); true when that button was chosen. By default a Yes/No question.
    virtual bool offer(const QString &text, MsgIcon icon, const QString &title, const QString &actionText);
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultText) = 0;
    // Shell "open" of a document, folder or URL.
    virtual bool openDocument(const QString &pathOrUrl) = 0;
    // Starts a program detached, with an argument list (never a shell line).
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
    // The same, with input on the program's standard input, which is then closed: the way to
    // hand it a secret, since an argument list is readable by every user of the machine.
    // A service that does not implement it starts nothing.
    virtual bool startProgramWithInput(const QString &program, const QStringList &arguments,
                                       const QByteArray &input);
    // Hourglass pointer on / default pointer back. Nesting is counted.
    virtual void setBusy(bool busy) = 0;
};

UiService &ui();
// Installs the service (not owned); nullptr restores the console fallback.
void setUi(UiService *service);

// Hourglass for a scope; restores the pointer also when the scope ends by an exception.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
    void release();

private:
    bool m_active = true;
};

} // namespace orvane
