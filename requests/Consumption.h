#pragma once

#include <QString>
#include <QVariant>

namespace orvane {

// The arithmetic of frmConsumo and the statement of frmLimite.
namespace Consumption {

// Raw values as the boxes keep them in their tags.
struct Input {
    QVariant dataRenova;
    QVariant consumo;       // current period, as a fraction
    QVariant limite;        // FXLimite_Mensal's tag
    QVariant limite2;       // FXLimite_Mensal2's tag
    QVariant previousHours; // FXDuracao_Facturadas_Horas's tag
};

struct Marks {
    double consumo2 = 0;   // previous hours over contracted hours
    bool current = false;  // more than half of the current hours consumed
    bool previous = false; // the previous period used up its hours
};

Marks marks(const Input &in);

// Whole number, halves to the even neighbour.
qint64 toWhole(double value);

// What the hour-limit justification refuses to record: no option chosen (0), or no end
// user named as having approved the work.
enum class LimitProblem { None, NoOption, NoApprover };
LimitProblem checkLimit(int option, bool hasApprover);
QString limitMessage(LimitProblem problem);

// frmLimite's "&OK": option 1, 2 or 3 and the two literals of its controls.
QString limitUpdateSql(int option, const QString &approver, const QString &verified, int assistId);

} // namespace Consumption

} // namespace orvane
