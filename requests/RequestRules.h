#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvane {

// What the editor's controls hold when it saves. Lists are already literals
// (ControlSqlValue: item data or "null"); a date of 01-01-1900 means no date.
struct RequestForm {
    QString cliente = QStringLiteral("null");
    QString tipo = QStringLiteral("null");
    QString utilizador = QStringLiteral("null");
    QString prioridade = QStringLiteral("null");
    QDateTime dateReported;
    QDateTime dateAgendado;
    QDateTime dateForClose;
    QDateTime dateClosed;
    QString descrit;
    QString descritClosed;
    QString tecnico;
    QString duracao; // the box's text as shown
    bool closed = false;
    bool terceiros = false;
    bool garantia = false;
    int kind = 1; // index in FXTipo
};

// The rules of the request editor that need no window.
namespace RequestRules {

// The duration box shows the minutes with grouping and two decimals ("1.000,00" in
// Portuguese), which the plain SQL number conversion would not read back. The box's
// text is read as a number in the user's locale, grouping included.
std::optional<double> durationValue(const QString &text);
// The SQL literal of the box: the minutes, or "null" when the text is not a number.
QString durationLiteral(const QString &text);
// The whole minutes of the box (halves to the even neighbour), when it is a number.
std::optional<qint64> durationMinutes(const QString &text);

// One assignment of the editor's update: its column, the fixed text before the literal and
// the literal, with the kind of value it writes.
struct UpdatePiece {
    enum Kind { Number, Date, Text, Flag };
    QString column;
    QString fixed;
    QString literal;
    Kind kind = Text;
};
// Every assignment of the update, in the statement's order ("sucess" is not one of them).
QList<UpdatePiece> updatePieces(const RequestForm &form);
// The literal that `piece` would write for a value read from the database, to tell
// whether two changes of one column agree.
QString literalOf(const UpdatePiece &piece, const QVariant &value);

// The two hold the same values (a duration counts by its minutes, "60,00" as "60").
bool sameForm(const RequestForm &a, const RequestForm &b);

QString updateSql(const RequestForm &form, int assistId);
// The update of some of the assignments only, in the statement's order, with sucess = 1.
QString partialUpdateSql(const QList<UpdatePiece> &pieces, int assistId);
QString insertSql(const RequestForm &form);

enum class SaveProblem { None, NoCustomer, NoTecnico, NoTipo };
SaveProblem checkSave(bool hasCustomer, const QString &duracao, const QString &tecnico, bool hasTipo);
QString saveMessage(SaveProblem problem);

// "Relatório Fechado" changed to `closed`.
struct CloseCheck {
    enum Refusal { None, CounterRunning, NoNotes } refusal = None;
    bool setDateClosed = false; // to now
    QString duracao;            // the box's new text
    bool activoEnabled = true;
};
CloseCheck closeCheck(bool closed, bool activo, const QString &notes, const QString &duracao);
QString closeMessage(CloseCheck::Refusal refusal);

// Deadline proposed when the customer changes: the contractual response time when the
// customer has a contract, else two days.
QDateTime deadlineOnCustomerChange(const QDateTime &reported, const QVariant &contrato,
                                   const QVariant &prazoResposta);
// Deadline of a new request with a preset customer; none without a response time.
std::optional<QDateTime> presetDeadline(const QDateTime &now, const QVariant &prazoResposta);

// The hour limit counts as reached from 95 % of the contracted hours.
bool limitReached(const QVariant &consumo);

} // namespace RequestRules

} // namespace orvane
