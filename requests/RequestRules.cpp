/*
 * Builds the SQL text and the checks that the request editor applies when saving, closing and
 * picking a customer. updatePieces turns a RequestForm into one column-and-literal piece per
 * column in a fixed order; updateSql joins all of them, partialUpdateSql any subset, and sameForm
 * compares two forms piece by piece. insertSql writes the same values in its own column order. The
 * check functions return a problem or a refusal, which saveMessage and closeMessage turn into the
 * text shown.
 */
#include "requests/RequestRules.h"

#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"
#include "requests/RequestKinds.h"

#include <cmath>

namespace orvane::RequestRules {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString dateLiteral(const QDateTime &dt)
{
    // An invalid date, such as a default QDateTime, writes an unquoted null.
    return dt.isValid() ? SqlValue(dt, SqlDate) : QStringLiteral("null");
}

QDateTime addHours(const QDateTime &from, double hours)
{
    // Fractional hours round to whole seconds: 1.5 hours adds 5400 seconds, and 0.0001 hours adds
    // 0.
    return from.addSecs(qint64(std::llround(hours * 3600.0)));
}

} // namespace

std::optional<double> durationValue(const QString &text)
{
    // Surrounding spaces are dropped before parsing, so " 30 " reads as 30.
    return numberValue(text.trimmed());
}

QString durationLiteral(const QString &text)
{
    const auto value = durationValue(text);
    // Empty or non-numeric text stores null rather than 0.
    if (!value)
        return QStringLiteral("null");
    return SqlValue(*value, SqlNumber);
}

std::optional<qint64> durationMinutes(const QString &text)
{
    const auto value = durationValue(text);
    if (!value)
        return std::nullopt;
    // nearbyint rounds in the current rounding mode, by default to the nearest value with ties to
    // even: 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(*value));
}

QList<UpdatePiece> updatePieces(const RequestForm &f)
{
    // The kind becomes four flags, at most one of them 1. The order of the pieces is what sameForm
    // compares by index and what partialUpdateSql uses to place sucess.
    const RequestKinds::Flags k = RequestKinds::flags(f.kind);
    using P = UpdatePiece;
    return {
        {QStringLiteral("cliente_main_id"), QStringLiteral(" cliente_main_id = "), f.cliente, P::Number},
        {QStringLiteral("tipo_id"), QStringLiteral(" tipo_id = "), f.tipo, P::Number},
        {QStringLiteral("utilizador_id"), QStringLiteral(" utilizador_id =  "), f.utilizador, P::Number},
        {QStringLiteral("prioridade_id"), QStringLiteral(" prioridade_id =  "), f.prioridade, P::Number},
        {QStringLiteral("date_reported"), QStringLiteral(" date_reported = "), dateLiteral(f.dateReported),
         P::Date},
        {QStringLiteral("descrit"), QStringLiteral(" descrit = "), SqlValue(f.descrit, SqlText), P::Text},
        {QStringLiteral("closed"), QStringLiteral(" closed = "), flag(f.closed), P::Flag},
        {QStringLiteral("terceiros"), QStringLiteral(" terceiros = "), flag(f.terceiros), P::Flag},
        {QStringLiteral("date_closed"), QStringLiteral(" date_closed = "), dateLiteral(f.dateClosed),
         P::Date},
        {QStringLiteral("date_for_close"), QStringLiteral(" date_for_close = "), dateLiteral(f.dateForClose),
         P::Date},
        {QStringLiteral("date_agendado"), QStringLiteral(" date_agendado = "), dateLiteral(f.dateAgendado),
         P::Date},
        {QStringLiteral("descrit_closed"), QStringLiteral(" descrit_closed = "),
         SqlValue(f.descritClosed, SqlText), P::Text},
        {QStringLiteral("tecnico"), QStringLiteral(" tecnico = "), SqlValue(f.tecnico, SqlText), P::Text},
        {QStringLiteral("duracao"), QStringLiteral(" duracao = "), durationLiteral(f.duracao), P::Number},
        {QStringLiteral("garantia"), QStringLiteral(" garantia = "), flag(f.garantia), P::Flag},
        {QStringLiteral("remote"), QStringLiteral(" remote = "), flag(k.remote), P::Flag},
        {QStringLiteral("internet"), QStringLiteral(" internet = "), flag(k.internet), P::Flag},
        {QStringLiteral("software"), QStringLiteral(" software = "), flag(k.software), P::Flag},
        {QStringLiteral("presente"), QStringLiteral(" presente = "), flag(k.presente), P::Flag},
    };
}

QString literalOf(const UpdatePiece &piece, const QVariant &value)
{
    switch (piece.kind) {
    case UpdatePiece::Number:
        return SqlValue(value, SqlNumber);
    case UpdatePiece::Date: {
        // The pickers hold minutes.
        const auto dt = dateValue(value);
        if (!dt)
            return QStringLiteral("null");
        // Seconds and milliseconds are dropped: 10:15:42 writes as 10:15.
        return dateLiteral(QDateTime(dt->date(), QTime(dt->time().hour(), dt->time().minute())));
    }
    case UpdatePiece::Text:
        // A null stays a SQL null; any other value goes through its text.
        return SqlValue(isNullValue(value) ? QVariant() : QVariant(valueText(value)), SqlText);
    case UpdatePiece::Flag: {
        const auto n = numberValue(value);
        // A non-numeric value writes 0; any non-zero number writes 1.
        return flag(n && *n != 0);
    }
    }
    return {};
}

bool sameForm(const RequestForm &a, const RequestForm &b)
{
    const QList<UpdatePiece> pa = updatePieces(a);
    const QList<UpdatePiece> pb = updatePieces(b);
    // Both lists come from updatePieces, so index i names the same column in each.
    for (int i = 0; i < pa.size(); ++i) {
        if (pa.at(i).column != QLatin1String("duracao") && pa.at(i).literal != pb.at(i).literal)
            return false;
    }
    // The duration compares as rounded numbers: "15" equals "15.0" and "14.6". If only one side
    // parses, the forms differ; if neither side parses, the trimmed texts are compared.
    const auto ma = durationMinutes(a.duracao);
    const auto mb = durationMinutes(b.duracao);
    if (ma || mb)
        return ma == mb;
    return a.duracao.trimmed() == b.duracao.trimmed();
}

QString updateSql(const RequestForm &f, int assistId)
{
    return partialUpdateSql(updatePieces(f), assistId);
}

QString partialUpdateSql(const QList<UpdatePiece> &pieces, int assistId)
{
    // "sucess" sits between the duration and the warranty.
    static const QStringList kAfterSucess = {QStringLiteral("garantia"), QStringLiteral("remote"),
                                             QStringLiteral("internet"), QStringLiteral("software"),
                                             QStringLiteral("presente")};
    QStringList parts;
    bool sucess = false;
    for (const UpdatePiece &p : pieces) {
        // The sucess assignment goes in once, just before the first of these columns: for the
        // pieces descrit and garantia the SET reads descrit, sucess = 1, garantia.
        if (!sucess && kAfterSucess.contains(p.column)) {
            parts << QStringLiteral(" sucess = 1");
            sucess = true;
        }
        parts << p.fixed + p.literal;
    }
    // With none of those columns, sucess = 1 ends the list; an empty pieces list gives only sucess
    // = 1.
    if (!sucess)
        parts << QStringLiteral(" sucess = 1");
    return QStringLiteral("UPDATE tbAssist SET ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" ") +
           QStringLiteral(" WHERE assist_id = ") + QString::number(assistId);
}

QString insertSql(const RequestForm &f)
{
    const RequestKinds::Flags k = RequestKinds::flags(f.kind);
    const QString sep = QStringLiteral(", ");
    // The values below follow this column list, which orders some columns differently from
    // updatePieces: date_agendado is the second date, and presente comes before software.
    QString sql = QStringLiteral(
        "INSERT INTO tbAssist (cliente_main_id, tipo_id, utilizador_id, prioridade_id, date_reported, "
        "date_agendado, terceiros, date_for_close, descrit, closed, date_closed, descrit_closed, tecnico, "
        "duracao, sucess, garantia, remote, internet, presente, software, date_created) VALUES (");
    sql += f.cliente + sep;
    sql += f.tipo + sep;
    sql += f.utilizador + sep;
    sql += f.prioridade + sep;
    sql += dateLiteral(f.dateReported) + sep;
    sql += dateLiteral(f.dateAgendado) + sep;
    sql += flag(f.terceiros) + sep;
    sql += dateLiteral(f.dateForClose) + sep;
    sql += SqlValue(f.descrit, SqlText) + sep;
    sql += flag(f.closed) + sep;
    sql += dateLiteral(f.dateClosed) + sep;
    sql += SqlValue(f.descritClosed, SqlText) + sep;
    sql += SqlValue(f.tecnico, SqlText) + sep;
    sql += durationLiteral(f.duracao) + sep;
    sql += QStringLiteral(" 1, ");
    sql += flag(f.garantia) + sep + flag(k.remote) + sep + flag(k.internet) + sep + flag(k.presente) + sep +
           flag(k.software);
    // date_created comes from the database server's GETDATE(), not from the form.
    sql += QStringLiteral(", GETDATE() )");
    return sql;
}

SaveProblem checkSave(bool hasCustomer, const QString &duracao, const QString &tecnico, bool hasTipo)
{
    // The checks run in this order, and the first failure is returned.
    if (!hasCustomer)
        return SaveProblem::NoCustomer;
    // Only the exact texts "0" and "" spare a duration from needing a technician; " 0" or "0.0"
    // still require one.
    if (duracao != QLatin1String("0") && !duracao.isEmpty() && tecnico.isEmpty())
        return SaveProblem::NoTecnico;
    if (!hasTipo)
        return SaveProblem::NoTipo;
    return SaveProblem::None;
}

QString saveMessage(SaveProblem problem)
{
    switch (problem) {
    case SaveProblem::NoCustomer:
        return QStringLiteral("Tem de indicar o cliente para poder gravar este registo.");
    case SaveProblem::NoTecnico:
        return QStringLiteral("Tem de indicar o tecnico para poder gravar este registo.");
    case SaveProblem::NoTipo:
        return QStringLiteral("Tem de indicar a tipologia do pedido de assistência.");
    case SaveProblem::None:
        break;
    }
    // None, or a value outside the enum, gives an empty message.
    return {};
}

QString closeMessage(CloseCheck::Refusal refusal)
{
    switch (refusal) {
    case CloseCheck::CounterRunning:
        return QStringLiteral("Não é possivel fechar este registo enquando tiver o contador activo.");
    case CloseCheck::NoNotes:
        return QStringLiteral("Não é possivel fechar este registo sem indicar as notas técnicas.");
    case CloseCheck::None:
        break;
    }
    return {};
}

CloseCheck closeCheck(bool closed, bool activo, const QString &notes, const QString &duracao)
{
    CloseCheck r;
    r.duracao = duracao;
    // Both refusals apply whatever closed is, and the counter is checked before the notes; a
    // refused check keeps duracao as it was given.
    if (activo) {
        r.refusal = CloseCheck::CounterRunning;
        return r;
    }
    if (notes.isEmpty()) {
        r.refusal = CloseCheck::NoNotes;
        return r;
    }
    r.setDateClosed = closed;
    // A closed piece of work counts at least the counter's minimum.
    if (duracao == QLatin1String("0"))
        r.duracao = QStringLiteral("15");
    // The counter can be switched on only while the request is open; an empty duration stays empty
    // above, since only the exact text "0" becomes "15".
    r.activoEnabled = !closed;
    return r;
}

QDateTime deadlineOnCustomerChange(const QDateTime &reported, const QVariant &contrato,
                                   const QVariant &prazoResposta)
{
    const auto prazo = numberValue(prazoResposta);
    const auto hasContract = numberValue(contrato);
    // The contract's response time applies only with a numeric time and a non-zero contract: prazo
    // 4 with reported 10:00 gives 14:00. In every other case, a missing prazo included, the
    // deadline is 48 hours later, the same time two days on.
    if (prazo && hasContract && *hasContract != 0) {
        return addHours(reported, *prazo);
    }
    return reported.addSecs(48 * 3600);
}

std::optional<QDateTime> presetDeadline(const QDateTime &now, const QVariant &prazoResposta)
{
    const auto prazo = numberValue(prazoResposta);
    // Unlike deadlineOnCustomerChange, this checks no contract and has no 48-hour fallback:
    // without a numeric time there is no deadline.
    if (!prazo)
        return std::nullopt;
    return addHours(now, *prazo);
}

bool limitReached(const QVariant &consumo)
{
    const auto value = numberValue(consumo);
    // 0.95 and above count as reached, while 0.949 does not; a non-numeric value never does.
    return value && *value >= 0.95;
}

} // namespace orvane::RequestRules
