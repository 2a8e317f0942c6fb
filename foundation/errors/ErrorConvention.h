#pragma once

#include <QString>
#include <functional>
#include <utility>

namespace orvane {

// Which failures a procedure hands to the reporter.
enum class ReportRule {
    Filtered,       // not 0, not 3709, description not blank
    Plain,          // not 0
    PlainIgnore364, // not 0 and not 364 (object already unloaded)
    NotClosed,      // not 0 and not 3709
};

// What the fifth report argument holds.
enum class ReportText {
    Description,          // the description alone (window procedures)
    NumberAndDescription, // "Error Number = N | Description = D" (shared modules)
};

inline constexpr const char *kAppLabel = "OrvaneManager";

// Identifies a procedure for its error handler.
struct Procedure {
    QString object;    // "frmMain", or a module name such as "modRegistry"
    QString procedure; // "Fill_Assist"
    ReportRule rule = ReportRule::Plain;
    ReportText text = ReportText::Description;
    QString component = QStringLiteral("OrvaneManager");
    QString application = QString::fromLatin1(kAppLabel);
    bool busy = false; // hourglass for the whole body
};

// Names the procedures of one window or module: every procedure of an object reports under
// the object's name and, unless it says otherwise, with the object's rule.
class ProcedureNames {
public:
    explicit ProcedureNames(QString object, ReportRule rule = ReportRule::Plain)
        : m_object(std::move(object)), m_rule(rule)
    {
    }
    Procedure operator()(const char *name, bool busy = false) const { return (*this)(name, m_rule, busy); }
    Procedure operator()(const char *name, ReportRule rule, bool busy = false) const
    {
        Procedure p{m_object, QString::fromLatin1(name), rule};
        p.busy = busy;
        return p;
    }

private:
    QString m_object;
    ReportRule m_rule;
};

bool shouldReport(ReportRule rule, int number, const QString &description);
QString reportText(ReportText form, int number, const QString &description);

// Applies the rule to a failure and reports it at most once.
void handleFailure(const Procedure &p, int number, const QString &description);

// Runs a procedure body under the convention: the hourglass (when asked) is restored,
// a failure ends the body quietly and is reported by the rule. Returns true when the
// body ran to its end. Nothing escapes to the event loop.
bool guarded(const Procedure &p, const std::function<void()> &body);

} // namespace orvane
