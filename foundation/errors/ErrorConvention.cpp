/*
 * Turns a failure raised inside a procedure body into at most one report. guarded runs the body
 * and catches its exception, keeping the number and description. handleFailure then asks
 * shouldReport whether the procedure's rule lets the failure through, and reportText shapes the
 * fifth argument before ReporterClient sends it.
 */
#include "foundation/errors/ErrorConvention.h"

#include "foundation/errors/OrvaneError.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/UiService.h"

#include <new>
#include <optional>

namespace orvane {

bool shouldReport(ReportRule rule, int number, const QString &description)
{
    // Number 0 means no error under every rule, so it is never reported.
    if (number == 0)
        return false;
    switch (rule) {
    case ReportRule::Filtered:
        // Filtered also drops a description that is only whitespace: number 5 with "  " is not
        // reported.
        return number != kErrConnectionClosed && !description.trimmed().isEmpty();
    case ReportRule::Plain:
        return true;
    case ReportRule::PlainIgnore364:
        return number != kErrObjectUnloaded;
    case ReportRule::NotClosed:
        return number != kErrConnectionClosed;
    }
    return true;
}

QString reportText(ReportText form, int number, const QString &description)
{
    if (form == ReportText::NumberAndDescription)
        return QStringLiteral("Error Number = ") + QString::number(number) + QStringLiteral(" | Description = ") +
               description;
    return description;
}

void handleFailure(const Procedure &p, int number, const QString &description)
{
    if (!shouldReport(p.rule, number, description))
        return;
    ReporterClient::report(p.application, p.component, p.object, p.procedure,
                           reportText(p.text, number, description));
}

bool guarded(const Procedure &p, const std::function<void()> &body)
{
    int number = 0;
    QString description;
    {
        // The cursor lives only inside this block, so it is destroyed before the failure is
        // handled.
        std::optional<BusyCursor> busy;
        if (p.busy)
            busy.emplace();
        try {
            body();
            return true;
        } catch (const OrvaneError &e) {
            number = e.number();
            description = e.description();
        } catch (const std::bad_alloc &) {
            number = kErrOutOfMemory;
            description = QStringLiteral("Out of memory");
        } catch (const std::exception &e) {
            number = kErrInternal;
            description = QString::fromLocal8Bit(e.what());
        }
    }
    // The pointer is back to default before the reporter's dialog can show.
    handleFailure(p, number, description);
    return false;
}

} // namespace orvane
