#include "tools/load/TechnicianUi.h"

namespace orvane::load {

namespace {

struct Answer {
    const char *start;
    bool yes;
};

// The run's technicians terminate what they chose to, send no e-mail now, abandon what an
// earlier life of their workstation left unsaved (that action is not acknowledged) and
// delete nothing.
const Answer kAnswers[] = {
    {"Deseja mesmo terminar o trabalho", true},
    {"Ainda não foi enviado o relatório", false},
    {"Existe um rascunho", false},
    {"Tem a certeza que pretende apagar", false},
    {"O pedido Nº", false}, // deleted meanwhile: not made again as a new request
};

} // namespace

TechnicianUi::TechnicianUi()
{
    setUi(this);
}

TechnicianUi::~TechnicianUi()
{
    if (&ui() == this)
        setUi(nullptr);
}

void TechnicianUi::message(const QString &text, MsgIcon icon, const QString &title)
{
    calls.append({QStringLiteral("message"), text, title, icon});
}

bool TechnicianUi::question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes)
{
    calls.append({QStringLiteral("question"), text, title, icon});
    for (const Answer &a : kAnswers) {
        if (text.startsWith(QString::fromUtf8(a.start)))
            return a.yes;
    }
    return defaultYes;
}

std::optional<QString> TechnicianUi::inputBox(const QString &prompt, const QString &title, const QString &)
{
    calls.append({QStringLiteral("input"), prompt, title, MsgIcon::None});
    if (inputAnswers.isEmpty())
        return std::nullopt;
    return inputAnswers.dequeue();
}

bool TechnicianUi::openDocument(const QString &)
{
    return false;
}

bool TechnicianUi::startProgram(const QString &, const QStringList &)
{
    return false;
}

void TechnicianUi::setBusy(bool) {}

} // namespace orvane::load
