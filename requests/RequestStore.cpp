/*
 * Reads, saves, deletes and checks requests through the shared connection, appending each number
 * to the statement text. A save of an existing request first touches the row with sucess = 1
 * inside a transaction. It then rereads the row from vwAssist and compares the update pieces built
 * from the form as loaded with those built from the form as it is now. Only the pieces that differ
 * are written, and the duration is written as a delta on the current total and journaled through
 * WorkCounter. When a column the technician changed was also changed by someone else to a
 * different value, no pieces are written; instead the save returns the changes, worked out from
 * kFields and the four kind flags, and the bookings since the last journal id read.
 */
#include "requests/RequestStore.h"

#include "foundation/db/Connection.h"
#include "foundation/db/Transaction.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"
#include "requests/RequestKinds.h"
#include "worktime/WorkCounter.h"

namespace orvane {

namespace {
// True only when the value reads as a number other than zero, so a null or non-numeric flag counts
// as not set.
bool isSet(const QVariant &v)
{
    const auto n = numberValue(v);
    return n && *n != 0;
}

constexpr int kErrInvalidUseOfNull = 94;

// The request number as decimal text, appended to the WHERE clauses.
QString id(int assistId)
{
    return QString::number(assistId);
}

// Two nulls are equal and a null never equals a value; otherwise values compare by their
// valueText, so values of different types count as equal when their text agrees.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) == isNullValue(b);
    return valueText(a) == valueText(b);
}

// The fields of the editor, as it labels them, with the column that names an id.
struct Field {
    const char *column;
    const char *label;
    // Column holding the display name for the id column, or nullptr when the id is shown by
    // itself.
    const char *nameColumn;
};

// The columns whose changes a conflict reports, in the order they are listed; the kind flags are
// compared separately below because together they make one field.
const Field kFields[] = {
    {"cliente_main_id", "Cliente", "cliente"},
    {"tipo_id", "Tipologia do Pedido", "tipo"},
    {"utilizador_id", "Utilizador", "utilizador"},
    {"prioridade_id", "Nivel Prioridade", nullptr},
    {"date_reported", "Reportado em", nullptr},
    {"descrit", "Problema Reportado", nullptr},
    {"closed", "Relatório Fechado", nullptr},
    {"terceiros", "Pendente em terceiros", nullptr},
    {"date_closed", "Data Conclusão", nullptr},
    {"date_for_close", "Deadline", nullptr},
    {"date_agendado", "Agendamento", nullptr},
    {"descrit_closed", "Notas Técnicas", nullptr},
    {"tecnico", "Técnico", nullptr},
    {"duracao", "Duração", nullptr},
    {"garantia", "Garantia", nullptr},
};

// The four flags that together store the kind of assistance; a change in any of them is reported
// as a single change of "Tipo de Assistência".
const char *const kKindColumns[] = {"remote", "internet", "presente", "software"};

// The order of the checks decides the text. Null or blank gives "(vazio)"; a joined name comes
// next, then priorities 1 to 3 by name, dates, the three flags as Sim/Não, and finally the raw
// text. For example, prioridade_id 2 shows "Prioridade Média", while 4 falls through to "4".
QString shown(const Field &field, const RequestRow &row)
{
    const QString column = QString::fromLatin1(field.column);
    const QVariant v = row.value(column);
    if (isNullValue(v) || valueText(v).trimmed().isEmpty())
        return QStringLiteral("(vazio)");
    if (field.nameColumn) {
        const QVariant name = row.value(QString::fromLatin1(field.nameColumn));
        // With a null name the id falls through to be shown as its own text.
        if (!isNullValue(name))
            return valueText(name);
    }
    if (column == QLatin1String("prioridade_id")) {
        // A non-number becomes 0 and hits default; qRound makes 2.0 match case 2.
        switch (qRound(numberValue(v).value_or(0))) {
        case 1:
            return QStringLiteral("Prioridade Baixa");
        case 2:
            return QStringLiteral("Prioridade Média");
        case 3:
            return QStringLiteral("Prioridade Máxima (Urgente)");
        default:
            break;
        }
    }
    if (column.startsWith(QLatin1String("date_"))) {
        // A date column that dateValue cannot read falls through to its plain text.
        if (const auto dt = dateValue(v))
            return dt->toString(QStringLiteral("dd-MM-yyyy HH:mm"));
    }
    if (column == QLatin1String("closed") || column == QLatin1String("terceiros") ||
        column == QLatin1String("garantia"))
        return isSet(v) ? QStringLiteral("Sim") : QStringLiteral("Não");
    QString text = valueText(v);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    constexpr int kLongest = 400;
    // A 450-character note is cut to its first 400 characters plus the ellipsis.
    if (text.size() > kLongest)
        text = text.left(kLongest) + QStringLiteral("…");
    return text;
}

QString kindShown(const RequestRow &row)
{
    return RequestKinds::texts().value(RequestKinds::fromFlags(
        row.value(QStringLiteral("remote")), row.value(QStringLiteral("internet")),
        row.value(QStringLiteral("presente")), row.value(QStringLiteral("software"))));
}

} // namespace

RequestStore::RequestStore(Connection &cn) : m_cn(cn) {}

// Returns found = false with no values when vwAssist has no such request, and then skips the
// journal query. lastJournalId is the highest journal id at read time; bookingsSince later uses it
// as its lower bound.
RequestRow RequestStore::readRow(int assistId)
{
    RequestRow row;
    Recordset rs = m_cn.execute(QStringLiteral("SELECT * FROM vwAssist WHERE assist_id = ") + id(assistId));
    if (!rs.eof()) {
        row.found = true;
        const QStringList columns = rs.columns();
        // Names are lower-cased so that value() lookups by lower-case column work whatever case
        // the view reports.
        for (int i = 0; i < columns.size(); ++i)
            row.values.insert(columns.at(i).toLower(), rs.value(i));
    }
    rs.close();
    if (!row.found)
        return row;
    Recordset last = m_cn.execute(
        QStringLiteral("SELECT MAX(id) as last FROM tbAssist_Details WHERE assist_id = ") + id(assistId));
    // MAX over no journal rows yields null, which value_or turns into 0.
    if (!last.eof())
        row.lastJournalId = qRound64(numberValue(last.field(QStringLiteral("last"))).value_or(0));
    last.close();
    return row;
}

QList<RequestStore::Change> RequestStore::changesSince(const RequestRow &before, const RequestRow &now) const
{
    QList<Change> changes;
    for (const Field &field : kFields) {
        const QString column = QString::fromLatin1(field.column);
        if (sameValue(before.value(column), now.value(column)))
            continue;
        // Both sides are rendered with shown, so a change from null to a value reads "(vazio)"
        // before.
        changes.append({column, QString::fromUtf8(field.label), shown(field, before), shown(field, now)});
    }
    bool kindChanged = false;
    // Once a flag differs, the short-circuit skips the remaining comparisons.
    for (const char *column : kKindColumns)
        kindChanged = kindChanged || !sameValue(before.value(QString::fromLatin1(column)),
                                                now.value(QString::fromLatin1(column)));
    if (kindChanged)
        changes.append({QStringLiteral("remote"), QStringLiteral("Tipo de Assistência"), kindShown(before),
                        kindShown(now)});
    return changes;
}

// Journal rows newer than lastJournalId, oldest first, each as "technician: minutes min (date)". A
// null technician shows "(sem técnico)", and a row without a readable date drops the bracket.
QStringList RequestStore::bookingsSince(int assistId, qint64 lastJournalId)
{
    QStringList out;
    Recordset rs = m_cn.execute(
        QStringLiteral("SELECT data, tecnico, duracao FROM tbAssist_Details WHERE assist_id = ") +
        id(assistId) + QStringLiteral(" AND id > ") + QString::number(lastJournalId) +
        QStringLiteral(" ORDER BY id"));
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant who = rs.field(QStringLiteral("tecnico"));
        const auto when = dateValue(rs.field(QStringLiteral("data")));
        out << (isNullValue(who) ? QStringLiteral("(sem técnico)") : valueText(who)) + QStringLiteral(": ") +
                   valueText(rs.field(QStringLiteral("duracao"))) + QStringLiteral(" min") +
                   (when ? QStringLiteral(" (") + when->toString(QStringLiteral("dd-MM-yyyy HH:mm")) +
                               QLatin1Char(')')
                         : QString());
    }
    rs.close();
    return out;
}

RequestStore::SaveResult RequestStore::saveExisting(int assistId, const RequestRow &loaded,
                                                    const RequestForm &loadedForm, const RequestForm &form,
                                                    bool overwrite)
{
    SaveResult result;
    // Every return before tx.commit() leaves the transaction uncommitted, including the sucess = 1
    // write.
    DbTransaction tx(m_cn);
    // Every save writes sucess = 1; written first, it also holds the row against other
    // writers until the end of the transaction, and tells whether the row is still there.
    qint64 affected = 0;
    m_cn.execute(QStringLiteral("UPDATE tbAssist SET sucess = 1 WHERE assist_id = ") + id(assistId),
                 &affected);
    // No affected row means the request is gone, so it is not reread.
    const RequestRow now = affected > 0 ? readRow(assistId) : RequestRow();
    if (!now.found) {
        result.kind = SaveResult::Deleted;
        return result;
    }

    // Both lists come from updatePieces in the statement's order, so index i names the same column
    // in before and after.
    const QList<RequestRules::UpdatePiece> before = RequestRules::updatePieces(loadedForm);
    const QList<RequestRules::UpdatePiece> after = RequestRules::updatePieces(form);
    // Loaded "60,00" and a box of "90,00" give 60 and 90 minutes, a delta of 30; text that is not
    // a number counts as 0.
    const qint64 delta = RequestRules::durationMinutes(form.duracao).value_or(0) -
                         RequestRules::durationMinutes(loadedForm.duracao).value_or(0);
    QList<RequestRules::UpdatePiece> own;
    bool conflict = false;
    for (int i = 0; i < after.size(); ++i) {
        RequestRules::UpdatePiece piece = after.at(i);
        // The duration never conflicts. If the window was loaded at 60 and shows 90, and others
        // booked 25 meanwhile so the database holds 85, 115 is written and the other bookings are
        // kept.
        if (piece.column == QLatin1String("duracao")) {
            if (delta == 0)
                continue;
            // The technician's own change, on top of whatever was booked meanwhile.
            const qint64 current = qRound64(numberValue(now.value(piece.column)).value_or(0));
            piece.literal = QString::number(current + delta);
            own << piece;
            continue;
        }
        // A column the technician left alone is not written, so any change someone else made to it
        // stands.
        if (piece.literal == before.at(i).literal)
            continue;
        own << piece;
        // A conflict needs both a change in the database since loading and a current value whose
        // literal differs from the one to be written, so two identical edits do not clash.
        if (!sameValue(loaded.value(piece.column), now.value(piece.column)) &&
            RequestRules::literalOf(piece, now.value(piece.column)) != piece.literal)
            conflict = true;
    }
    // Returning here writes no pieces and no journal row.
    if (conflict && !overwrite) {
        result.kind = SaveResult::Conflict;
        result.changes = changesSince(loaded, now);
        result.bookings = bookingsSince(assistId, loaded.lastJournalId);
        return result;
    }

    // The journal row and the update share the transaction, so a failure in either leaves neither.
    if (delta != 0)
        WorkCounter(m_cn, QString()).writeJournal(assistId, form.tecnico, delta);
    // With nothing of its own to write, only the sucess = 1 touch is committed.
    if (!own.isEmpty())
        m_cn.execute(RequestRules::partialUpdateSql(own, assistId));
    // Reread inside the transaction, so the row includes this save's own writes.
    result.row = readRow(assistId);
    tx.commit();
    return result;
}

int RequestStore::insertNew(const RequestForm &form)
{
    DbTransaction tx(m_cn);
    m_cn.execute(RequestRules::insertSql(form));
    // @@Identity is read on the same connection right after the insert, inside the same
    // transaction.
    Recordset rs = m_cn.execute(QStringLiteral("SELECT @@Identity as last"));
    int newId = 0;
    if (!rs.eof()) {
        const auto last = numberValue(rs.field(QStringLiteral("last")));
        if (last)
            newId = int(*last);
    }
    rs.close();
    // Without its number the request could be neither journaled nor saved again without
    // inserting it twice: the insert is undone and the save fails.
    if (newId == 0)
        throw OrvaneError(kErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    const auto minutes = RequestRules::durationMinutes(form.duracao);
    // A zero or non-numeric duration writes no journal row.
    if (minutes && *minutes != 0)
        WorkCounter(m_cn, QString()).writeJournal(newId, form.tecnico, *minutes);
    tx.commit();
    return newId;
}

// False when the request does not exist; true only when the row exists and extra_id is null.
bool RequestStore::justificationMissing(int assistId)
{
    Recordset rs = m_cn.execute(QStringLiteral("SELECT extra_id FROM tbAssist WHERE assist_id = ") +
                                QString::number(assistId));
    const bool missing = !rs.eof() && isNullValue(rs.field(QStringLiteral("extra_id")));
    rs.close();
    return missing;
}

std::optional<RequestStore::Justification> RequestStore::justification(int assistId)
{
    Recordset rs =
        m_cn.execute(QStringLiteral("SELECT * FROM tbAssist WHERE assist_id = ") + QString::number(assistId));
    // No row gives nullopt.
    if (rs.eof())
        return std::nullopt;
    Justification j{rs.field(QStringLiteral("extra_id")), rs.field(QStringLiteral("extra_utilizador_id")),
                    rs.field(QStringLiteral("extra_closed"))};
    rs.close();
    return j;
}

RequestStore::ReportState RequestStore::reportState(int assistId, bool closing)
{
    Recordset rs =
        m_cn.execute(QStringLiteral("SELECT * FROM tbAssist WHERE Assist_ID = ") + QString::number(assistId));
    if (rs.eof())
        return ReportState::NoRow;
    // The closing flag picks the column: email_close when closing, email_intro otherwise. Null or
    // zero counts as not sent.
    const QVariant sent = rs.field(closing ? QStringLiteral("email_close") : QStringLiteral("email_intro"));
    rs.close();
    return isSet(sent) ? ReportState::AlreadySent : ReportState::NotSent;
}

void RequestStore::remove(int assistId)
{
    // The request and its journal rows are deleted in one transaction, so either both deletions
    // are committed or neither is.
    DbTransaction tx(m_cn);
    m_cn.execute(QStringLiteral("DELETE FROM tbAssist WHERE assist_id = ") + id(assistId));
    m_cn.execute(QStringLiteral("DELETE FROM tbAssist_Details WHERE assist_id = ") + id(assistId));
    tx.commit();
}

std::optional<QDateTime> RequestStore::renovationStart(int clienteId)
{
    Recordset rs = m_cn.execute(
        QStringLiteral("SELECT data_renova FROM vwClients_Main_Renovacoes WHERE cliente_main_id = ") +
        QString::number(clienteId));
    std::optional<QDateTime> start;
    // Empty when the view has no row for the customer, or when dateValue reads no date from
    // data_renova.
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
    // A row yields a Period even when its date is unreadable; dataRenova is then empty while
    // consumo is still filled.
    if (rs.eof())
        return std::nullopt;
    Period p;
    p.dataRenova = dateValue(rs.field(QStringLiteral("data_renova")));
    p.consumo = rs.field(QStringLiteral("consumo"));
    rs.close();
    return p;
}

std::optional<RequestStore::Renewal> RequestStore::renewal(int clienteId)
{
    Recordset rs = m_cn.execute(
        QStringLiteral("SELECT * FROM vwClients_Main_Renovacoes_Completo WHERE cliente_main_id = ") +
        QString::number(clienteId));
    if (rs.eof())
        return std::nullopt;
    // Reads from the recordset's current row, the first row for the customer.
    const auto field = [&rs](const char *name) { return rs.field(QString::fromLatin1(name)); };
    Renewal r{field("data_renova"),   field("data_renova_last"),     field("data_renova_next"),
              field("limite_mensal"), field("duracao_actual_horas"), field("duracao_facturadas_horas"),
              field("consumo")};
    rs.close();
    return r;
}

std::optional<RequestStore::Customer> RequestStore::presetCustomer(int clienteId)
{
    Recordset rs = m_cn.execute(
        QStringLiteral(
            "SELECT cliente_main_id, descrit, prazo_resposta FROM tbClients_Main WHERE cliente_main_id = ") +
        QString::number(clienteId));
    if (rs.eof())
        return std::nullopt;
    Customer c{rs.field(QStringLiteral("cliente_main_id")), rs.field(QStringLiteral("descrit")).toString(),
               rs.field(QStringLiteral("prazo_resposta"))};
    rs.close();
    return c;
}

QVariant RequestStore::contacto(int clienteId)
{
    Recordset rs =
        m_cn.execute(QStringLiteral("SELECT contacto FROM vwClients_Main WHERE cliente_main_id = ") +
                     QString::number(clienteId));
    // An invalid QVariant when the customer has no row in the view.
    const QVariant contacto = rs.eof() ? QVariant() : rs.field(QStringLiteral("contacto"));
    rs.close();
    return contacto;
}

std::optional<RequestStore::Contract> RequestStore::contract(int clienteId)
{
    Recordset rs = m_cn.execute(
        QStringLiteral("SELECT contrato, prazo_resposta FROM tbClients_Main WHERE cliente_main_id = ") +
        QString::number(clienteId));
    if (rs.eof())
        return std::nullopt;
    Contract c{rs.field(QStringLiteral("contrato")), rs.field(QStringLiteral("prazo_resposta"))};
    rs.close();
    return c;
}

QStringList RequestStore::technicians()
{
    QStringList names;
    // Users tied to no customer, with cliente_main_id 0 or null; null or empty names are skipped.
    Recordset rs = m_cn.execute(QStringLiteral("SELECT username FROM tbUsers WHERE cliente_main_id = 0 "
                                               "or cliente_main_id is null ORDER BY username"));
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant name = rs.field(QStringLiteral("username"));
        if (!name.isNull() && !name.toString().isEmpty())
            names << name.toString();
    }
    rs.close();
    return names;
}

// These three only build statement text; the lists that use them run it.
QString RequestStore::customersSql()
{
    return QStringLiteral("SELECT cliente_main_id, descrit FROM tbClients_Main ORDER BY descrit");
}

QString RequestStore::usersSql(const QString &clienteLiteral)
{
    // The literal is placed into the statement as given, so the caller supplies "null" or a
    // number.
    return QStringLiteral("SELECT utilizador_id, descrit FROM tbUtilizadores WHERE cliente_main_id = ") +
           clienteLiteral + QStringLiteral(" ORDER BY descrit");
}

QString RequestStore::typesSql(int kind)
{
    // RequestKinds supplies the WHERE condition for the kind index.
    return QStringLiteral("SELECT tipo_id, descrit FROM tbAssist_Tipos WHERE ") +
           RequestKinds::typeFilter(kind) + QStringLiteral(" ORDER BY descrit");
}

} // namespace orvane
