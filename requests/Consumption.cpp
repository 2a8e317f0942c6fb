/*
 * Computes consumption marks for a request from text-held values, and checks, explains and writes
 * the extra-work limit choice as an UPDATE statement.
 */
#include "requests/Consumption.h"

#include "foundation/sqltext/ValueText.h"

#include <cmath>

namespace orvane::Consumption {

qint64 toWhole(double value)
{
    // Rounds to nearest under the current rounding mode, by default halves to even, so 2.5 gives 2
    // and 3.5 gives 4.
    return qint64(std::nearbyint(value));
}

Marks marks(const Input &in)
{
    Marks m;
    // Guards against an empty period: no previous hours count as 0, no limit as 1.
    const double previous =
        isEmptyValue(in.previousHours) ? 0.0 : numberValue(in.previousHours).value_or(0.0);
    double limite = isEmptyValue(in.limite) ? 1.0 : numberValue(in.limite).value_or(1.0);
    // A zero limit becomes 1 too, so 30 previous hours over a limit of 0 give consumo2 = 30 rather
    // than a division by zero.
    if (limite == 0)
        limite = 1.0;
    m.consumo2 = previous / limite;

    // Without a renewal date only consumo2 is set; current and previous keep their defaults, as
    // each also does when consumo or limite2 does not parse.
    if (isEmptyValue(in.dataRenova))
        return m;
    if (const auto consumo = numberValue(in.consumo))
        m.current = toWhole(*consumo) > 0;
    if (const auto limite2 = numberValue(in.limite2))
        m.previous = toWhole(previous) >= toWhole(*limite2);
    return m;
}

LimitProblem checkLimit(int option, bool hasApprover)
{
    if (option == 0)
        return LimitProblem::NoOption;
    return hasApprover ? LimitProblem::None : LimitProblem::NoApprover;
}

QString limitMessage(LimitProblem problem)
{
    switch (problem) {
    case LimitProblem::NoOption:
        return QStringLiteral("Não é possível gravar este registo sem indicar uma das opções.");
    case LimitProblem::NoApprover:
        return QStringLiteral("Não é possivel gravar este registo sem indicar o utilizador que aprovou a "
                              "execução do trabalho");
    case LimitProblem::None:
        break;
    }
    return {};
}

QString limitUpdateSql(int option, const QString &approver, const QString &verified, int assistId)
{
    return QStringLiteral("UPDATE tbAssist SET extra_id = ") + QString::number(option) +
           QStringLiteral(", extra_utilizador_id = ") + approver + QStringLiteral(", extra_closed = ") +
           verified + QStringLiteral(" WHERE assist_id = ") + QString::number(assistId);
}

} // namespace orvane::Consumption
