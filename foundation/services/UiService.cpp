/*
 * Holds the process-wide UI service: the installed one, or a console fallback that writes messages
 * to stderr, answers questions with their default, cancels input and starts nothing. The base
 * defaults fold details into the message text and turn an offer into a Yes/No question. BusyCursor
 * turns the busy pointer on when made and off once.
 */
#include "foundation/services/UiService.h"

#include <QTextStream>

namespace orvane {

namespace {

// Used where no window system is installed (orvane-admin, tools): nothing blocks.
class ConsoleUi : public UiService {
public:
    void message(const QString &text, MsgIcon, const QString &title) override
    {
        // Title and text share one line: title "Aviso" with text "x" prints "Aviso: x", and an
        // empty title prints the text alone.
        QTextStream(stderr) << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << text << '\n';
    }
    bool question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes) override
    {
        message(text, icon, title);
        return defaultYes;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    bool openDocument(const QString &) override { return false; }
    bool startProgram(const QString &, const QStringList &) override { return false; }
    void setBusy(bool) override {}
};

ConsoleUi g_console;
UiService *g_ui = nullptr;

} // namespace

UiService::~UiService() = default;

bool UiService::startProgramWithInput(const QString &, const QStringList &, const QByteArray &)
{
    return false;
}

void UiService::messageWithDetails(const QString &text, MsgIcon icon, const QString &title,
                                   const QString &details)
{
    message(details.isEmpty() ? text : text + QStringLiteral("\n\n") + details, icon, title);
}

bool UiService::offer(const QString &text, MsgIcon icon, const QString &title, const QString &)
{
    return question(text, icon, title, true);
}

UiService &ui()
{
    return g_ui ? *g_ui : static_cast<UiService &>(g_console);
}

void setUi(UiService *service)
{
    g_ui = service;
}

BusyCursor::BusyCursor()
{
    ui().setBusy(true);
}

BusyCursor::~BusyCursor()
{
    release();
}

void BusyCursor::release()
{
    // m_active makes release and the destructor switch the pointer off only once between them, so
    // the nesting count stays even.
    if (m_active) {
        m_active = false;
        ui().setBusy(false);
    }
}

} // namespace orvane
