/*
 * Records each UI request as a Call in calls and answers questions and input boxes from queues the
 * test fills beforehand. Construction installs the object as the current UI service. Destruction
 * removes it only while it is still the installed one, so a ScriptedUi made later stays in place.
 * setBusy keeps the nesting depth and its peak, so tests can check that busy calls are balanced.
 */
#include "tests/support/ScriptedUi.h"

namespace orvane {

ScriptedUi::ScriptedUi()
{
    setUi(this);
}

ScriptedUi::~ScriptedUi()
{
    if (&ui() == this)
        setUi(nullptr);
}

void ScriptedUi::message(const QString &text, MsgIcon icon, const QString &title)
{
    calls.append({QStringLiteral("message"), text, title, icon, {}, {}, {}});
}

void ScriptedUi::messageWithDetails(const QString &text, MsgIcon icon, const QString &title,
                                    const QString &details)
{
    // The kind is the same "message" as for plain messages, so messages() returns both; only
    // details tells them apart.
    calls.append({QStringLiteral("message"), text, title, icon, {}, {}, details});
}

bool ScriptedUi::question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes)
{
    calls.append({QStringLiteral("question"), text, title, icon, {}, {}, {}});
    return questionAnswers.isEmpty() ? defaultYes : questionAnswers.dequeue();
}

std::optional<QString> ScriptedUi::inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultText)
{
    // The default text is kept as the only entry of arguments.
    calls.append({QStringLiteral("input"), prompt, title, MsgIcon::None, {defaultText}, {}, {}});
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
}

bool ScriptedUi::openDocument(const QString &pathOrUrl)
{
    calls.append({QStringLiteral("open"), pathOrUrl, {}, MsgIcon::None, {}, {}, {}});
    return openResult;
}

bool ScriptedUi::startProgram(const QString &program, const QStringList &arguments)
{
    calls.append({QStringLiteral("start"), program, {}, MsgIcon::None, arguments, {}, {}});
    return startResult;
}

bool ScriptedUi::startProgramWithInput(const QString &program, const QStringList &arguments,
                                       const QByteArray &input)
{
    calls.append({QStringLiteral("start"), program, {}, MsgIcon::None, arguments, input, {}});
    return startResult;
}

void ScriptedUi::setBusy(bool busy)
{
    busyDepth += busy ? 1 : -1;
    // setBusy(true) twice, then setBusy(false) twice, leaves busyDepth at 0 and busyMaxDepth at 2.
    busyMaxDepth = std::max(busyMaxDepth, busyDepth);
}

QStringList ScriptedUi::messages() const
{
    QStringList out;
    for (const Call &c : calls)
        if (c.kind == QLatin1String("message"))
            out << c.text;
    return out;
}

void ScriptedUi::clear()
{
    // startResult, openResult and the busy counters are left as they are.
    calls.clear();
    questionAnswers.clear();
    inputAnswers.clear();
}

} // namespace orvane
