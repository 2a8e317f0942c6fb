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
    return dt.isValid() ? SqlValue(dt, SqlDate) : QStringLiteral("null");
}

QDateTime addHours(const QDateTime &from, double hours)
{
    return from.addSecs(qint64(std::llround(hours * 3600.0)));
}

} // namespace

std::optional<double> durationValue(const QString &text)
{
    return numberValue(text.trimmed());
}

QString durationLiteral(const QString &text)
{
    const auto value = durationValue(text);
    if (!value)
        return QStringLiteral("null");
    return SqlValue(*value, SqlNumber);
}

std::optional<qint64> durationMinutes(const QString &text)
{
    const auto value = durationValue(text);
    if (!value)
        return std::nullopt;
    return qint64(std::nearbyint(*value));
}

QString updateSql(const RequestForm &f, int assistId)
{
    const RequestKinds::Flags k = RequestKinds::flags(f.kind);
    const QString sep = QStringLiteral(", ");
    QString sql = QStringLiteral("UPDATE tbAssist SET ");
    sql += QStringLiteral(" cliente_main_id = ") + f.cliente + sep;
    sql += QStringLiteral(" tipo_id = ") + f.tipo + sep;
    sql += QStringLiteral(" utilizador_id =  ") + f.utilizador + sep;
    sql += QStringLiteral(" prioridade_id =  ") + f.prioridade + sep;
    sql += QStringLiteral(" date_reported = ") + dateLiteral(f.dateReported) + sep;
    sql += QStringLiteral(" descrit = ") + SqlValue(f.descrit, SqlText) + sep;
    sql += QStringLiteral(" closed = ") + flag(f.closed) + sep;
    sql += QStringLiteral(" terceiros = ") + flag(f.terceiros) + sep;
    sql += QStringLiteral(" date_closed = ") + dateLiteral(f.dateClosed) + sep;
    sql += QStringLiteral(" date_for_close = ") + dateLiteral(f.dateForClose) + sep;
    sql += QStringLiteral(" date_agendado = ") + dateLiteral(f.dateAgendado) + sep;
    sql += QStringLiteral(" descrit_closed = ") + SqlValue(f.descritClosed, SqlText) + sep;
    sql += QStringLiteral(" tecnico = ") + SqlValue(f.tecnico, SqlText) + sep;
    sql += QStringLiteral(" duracao = ") + durationLiteral(f.duracao) + sep;
    sql += QStringLiteral(" sucess = 1, ");
    sql += QStringLiteral(" garantia = ") + flag(f.garantia) + sep;
    sql += QStringLiteral(" remote = ") + flag(k.remote) + sep;
    sql += QStringLiteral(" internet = ") + flag(k.internet) + sep;
    sql += QStringLiteral(" software = ") + flag(k.software) + sep;
    sql += QStringLiteral(" presente = ") + flag(k.presente) + QStringLiteral(" ");
    sql += QStringLiteral(" WHERE assist_id = ") + QString::number(assistId);
    return sql;
}

QString insertSql(const RequestForm &f)
{
    const RequestKinds::Flags k = RequestKinds::flags(f.kind);
    const QString sep = QStringLiteral(", ");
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
    sql += QStringLiteral(", GETDATE() )");
    return sql;
}

SaveProblem checkSave(bool hasCustomer, const QString &duracao, const QString &tecnico, bool hasTipo)
{
    if (!hasCustomer)
        return SaveProblem::NoCustomer;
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
    return {};
}

CloseCheck closeCheck(bool closed, bool activo, const QString &notes, const QString &duracao)
{
    CloseCheck r;
    r.duracao = duracao;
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
    r.activoEnabled = !closed;
    return r;
}

QDateTime deadlineOnCustomerChange(const QDateTime &reported, const QVariant &contrato,
                                   const QVariant &prazoResposta)
{
    const auto prazo = numberValue(prazoResposta);
    const auto hasContract = numberValue(contrato);
    if (prazo && hasContract && *hasContract != 0) {
        return addHours(reported, *prazo);
    }
    return reported.addSecs(48 * 3600);
}

std::optional<QDateTime> presetDeadline(const QDateTime &now, const QVariant &prazoResposta)
{
    const auto prazo = numberValue(prazoResposta);
    if (!prazo)
        return std::nullopt;
    return addHours(now, *prazo);
}

bool limitReached(const QVariant &consumo)
{
    const auto value = numberValue(consumo);
    return value && *value >= 0.95;
}

} // namespace orvane::RequestRules
