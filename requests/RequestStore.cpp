#include "requests/RequestStore.h"

#include "foundation/db/Connection.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"
#include "worktime/WorkCounter.h"

namespace orvane {

namespace {
bool isSet(const QVariant &v)
{
    const auto n = numberValue(v);
    return n && *n != 0;
}
} // namespace

RequestStore::RequestStore(Connection &cn) : m_cn(cn) {}

void RequestStore::saveExisting(int assistId, const RequestForm &form)
{
    Recordset rs =
        m_cn.execute(QStringLiteral("SELECT * FROM tbAssist WHERE assist_id = ") + QString::number(assistId));
    if (!rs.eof()) {
        const QVariant stored = rs.field(QStringLiteral("duracao"));
        rs.close();
        const auto typed = RequestRules::durationMinutes(form.duracao);
        const auto before = numberValue(stored);
        if (typed && before && *typed != qint64(*before))
            WorkCounter(m_cn, QString()).writeJournal(assistId, form.tecnico, *typed - qint64(*before));
    }
    rs.close();
    m_cn.execute(RequestRules::updateSql(form, assistId));
}

int RequestStore::insertNew(const RequestForm &form)
{
    m_cn.execute(RequestRules::insertSql(form));
    Recordset rs = m_cn.execute(QStringLiteral("SELECT @@Identity as last"));
    int id = 0;
    if (!rs.eof()) {
        const auto last = numberValue(rs.field(QStringLiteral("last")));
        if (last)
            id = int(*last);
    }
    rs.close();
    if (id != 0 && form.duracao != QLatin1String("0"))
        journal(id, form.tecnico, form.duracao);
    return id;
}

void RequestStore::journal(int assistId, const QString &tecnico, const QString &duracao)
{
    if (const auto minutes = RequestRules::durationMinutes(duracao)) {
        WorkCounter(m_cn, QString()).writeJournal(assistId, tecnico, *minutes);
        return;
    }
    // An empty box still books its row, with no minutes.
    m_cn.execute(QStringLiteral("INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (") +
                 SqlValue(assistId, SqlNumber) + QStringLiteral(", ") + QStringLiteral(" GETDATE(), ") +
                 SqlValue(tecnico, SqlText) + QStringLiteral(", ") + QStringLiteral("null") +
                 QStringLiteral(") "));
}

bool RequestStore::justificationMissing(int assistId)
{
    Recordset rs = m_cn.execute(QStringLiteral("SELECT extra_id FROM tbAssist WHERE assist_id = ") +
                                QString::number(assistId));
    const bool missing = !rs.eof() && isNullValue(rs.field(QStringLiteral("extra_id")));
    rs.close();
    return missing;
}

RequestStore::ReportState RequestStore::reportState(int assistId, bool closing)
{
    Recordset rs =
        m_cn.execute(QStringLiteral("SELECT * FROM tbAssist WHERE Assist_ID = ") + QString::number(assistId));
    if (rs.eof())
        return ReportState::NoRow;
    const QVariant sent = rs.field(closing ? QStringLiteral("email_close") : QStringLiteral("email_intro"));
    rs.close();
    return isSet(sent) ? ReportState::AlreadySent : ReportState::NotSent;
}

void RequestStore::remove(int assistId)
{
    const QString id = QString::number(assistId);
    m_cn.execute(QStringLiteral("DELETE FROM tbAssist WHERE assist_id = ") + id);
    m_cn.execute(QStringLiteral("DELETE FROM tbAssist_Details WHERE assist_id = ") + id);
}

std::optional<QDateTime> RequestStore::renovationStart(int clienteId)
{
    Recordset rs = m_cn.execute(
        QStringLiteral("SELECT data_renova FROM vwClients_Main_Renovacoes WHERE cliente_main_id = ") +
        QString::number(clienteId));
    std::optional<QDateTime> start;
    if (!rs.eof())
        start = dateValue(rs.field(QStringLiteral("data_renova")));
    rs.close();
    return start;
}

std::optional<RequestStore::Period> RequestStore::period(int clienteId)
{
    Recordset rs = m_cn.execute(
        QStringLiteral(
            "SELECT data_renova, consumo FROM vwClients_Main_Renovacoes_Completo WHERE cliente_main_id = ") +
        QString::number(clienteId));
    if (rs.eof())
        return std::nullopt;
    Period p;
    p.dataRenova = dateValue(rs.field(QStringLiteral("data_renova")));
    p.consumo = rs.field(QStringLiteral("consumo"));
    rs.close();
    return p;
}

} // namespace orvane
