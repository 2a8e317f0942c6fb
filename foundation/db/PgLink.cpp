#include "foundation/db/PgLink.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/services/Clock.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <cstdlib>
#include <memory>

namespace orvane {

namespace {

// The names PostgreSQL gives back in lower case take the spelling the statement wrote them in,
// as the server gives them.
void restoreColumnSpelling(const QString &tsql, QStringList &columns)
{
    for (QString &column : columns) {
        if (column != column.toLower() || column.isEmpty())
            continue;
        const QRegularExpression word(QStringLiteral("(?<![\\w@#$])") + QRegularExpression::escape(column) +
                                          QStringLiteral("(?![\\w@#$])"),
                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = word.match(tsql);
        if (m.hasMatch())
            column = m.captured(0);
    }
}

} // namespace

PgLink::~PgLink()
{
    PgLink::release();
}

void PgLink::release()
{
    m_identity.reset();
    m_handle = nullptr;
    DbLink::release();
}

bool PgLink::serverAbortedTransaction() const
{
    return m_handle && PQtransactionStatus(m_handle) == PQTRANS_INERROR;
}

bool PgLink::isBroken(const QSqlError &e) const
{
    return serverLinkIsBroken(e.nativeErrorCode(), e.databaseText() + QLatin1Char(' ') + e.driverText());
}

bool PgLink::serverLinkIsBroken(const QString &state, const QString &text) const
{
    if (!m_handle || PQstatus(m_handle) != CONNECTION_OK)
        return true;
    // The server's word that it ended the session (shutdown, restart, administrator)
    // arrives before libpq sees the socket close.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return true;
    return text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive);
}

void PgLink::openLink(const ConnectionTarget &target)
{
    QSqlDatabase &db = addDatabase(QStringLiteral("QPSQL"));
    if (!db.isValid()) {
        release();
        fail(kErrProviderNotFound,
             QStringLiteral(
                 "O fornecedor não foi encontrado. Pode não estar instalado correctamente. (QPSQL)"));
    }
    if (!target.pgHost.isEmpty())
        db.setHostName(target.pgHost);
    if (target.pgPort > 0)
        db.setPort(target.pgPort);
    db.setDatabaseName(target.pgDatabase);
    db.setUserName(target.pgUser);
    db.setPassword(target.pgPassword);
    // Keep-alives find a server that vanished from the network (not only one that closed the
    // link) within about half a minute, as the ODBC back end's command time-out does.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=15;"
                                        "keepalives_interval=5;keepalives_count=3")
                             .arg(target.connectTimeout));
    if (!db.open())
        failOpen(qtErrorText(db.lastError()));
    const QVariant handle = db.driver()->handle();
    // Qt names the type after the struct behind libpq's typedef.
    if (handle.isValid() &&
        (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        m_handle = *static_cast<PGconn *const *>(handle.constData());
    if (!m_handle) {
        failOpen(QStringLiteral("Não foi possível preparar a ligação ao PostgreSQL."));
    }
    translator.setDialect(Dialect::postgres());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Dates are read and written as the program writes them; the server clock is ours.
    if (!q.exec(QStringLiteral("SET datestyle = 'ISO, YMD'")))
        failOpen(qtErrorText(q.lastError()));
    QHash<QString, QString> identity;
    if (q.exec(QStringLiteral("SELECT lower(table_name), lower(column_name) FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND "
                              "(is_identity = 'YES' OR column_default LIKE 'nextval(%')"))) {
        while (q.next())
            identity.insert(q.value(0).toString(), q.value(1).toString());
    }
    translator.setIdentityColumns(identity);
    QSet<QString> dates;
    if (q.exec(QStringLiteral("SELECT DISTINCT lower(column_name) FROM information_schema.columns WHERE "
                              "table_schema = current_schema() AND data_type LIKE 'timestamp%'"))) {
        while (q.next())
            dates.insert(q.value(0).toString());
    }
    translator.setDateColumns(dates);
}

void PgLink::execute(const QString &tsql, Recordset::Impl &rs, qint64 *affected)
{
    const TsqlTranslation t = translated([&] {
        return translator.translateStatement(tsql, clock().now(),
                                             TsqlSession{m_identity, m_inTransaction ? 1 : 0});
    });
    if (!t.transaction.isEmpty()) {
        const bool begin = t.transaction == QLatin1String("BEGIN");
        if (begin == m_inTransaction)
            fail(kErrStatement, begin ? QStringLiteral("Já existe uma transacção em curso nesta ligação.")
                                      : QStringLiteral("Não há nenhuma transacção em curso nesta ligação."));
        if (t.transaction == QLatin1String("COMMIT") && serverAbortedTransaction()) {
            m_inTransaction = false;
            executeQt(QStringLiteral("ROLLBACK"), rs, nullptr);
            fail(kErrStatement, QStringLiteral("A transacção foi anulada pela base de dados."));
        }
        executeQt(t.text, rs, affected);
        m_inTransaction = begin;
        return;
    }
    // An insert refused or inserting nothing leaves no key, never the one before it.
    if (t.returnsIdentity || startsWithInsert(t.text))
        m_identity.reset();
    if (t.returnsIdentity) {
        Recordset::Impl keys;
        executeLibpq(t.text, keys, nullptr);
        for (keys.current = 0; keys.current < keys.rows; ++keys.current)
            m_identity = keys.cell(0).toLongLong();
        if (affected)
            *affected = keys.rows;
        return;
    }
    executeLibpq(t.text, rs, affected);
    if (rs.open) {
        restoreColumnSpelling(tsql, rs.columns);
        rs.reindex();
    }
}

void PgLink::commitWork()
{
    if (serverAbortedTransaction()) {
        m_db.rollback();
        fail(kErrStatement, QStringLiteral("A transacção foi anulada pela base de dados."));
    }
    DbLink::commitWork();
}

// Statements go to libpq on the driver's own session: the Qt driver would turn every value
// into a QVariant at once (a date parsed per cell), which made long lists several times
// slower than the server took to send them. Values stay as the server's text until read.
void PgLink::executeLibpq(const QString &text, Recordset::Impl &rs, qint64 *affected)
{
    std::unique_ptr<PGresult, void (*)(PGresult *)> r(PQexec(m_handle, text.toUtf8().constData()), PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The server's message and its SQLSTATE, as the Qt driver gives them.
        const QString state = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
        const QString raw = QString::fromUtf8(PQerrorMessage(m_handle));
        QString message = cleanDbErrorText(raw, state);
        if (!state.isEmpty())
            message += QStringLiteral("\n(%1)").arg(state);
        message = message.trimmed();
        if (message.isEmpty())
            message = QStringLiteral("Erro desconhecido na base de dados.");
        if (serverLinkIsBroken(state, raw))
            failBroken(message);
        fail(kErrStatement, message);
    }
    if (status == PGRES_COMMAND_OK) {
        if (affected)
            *affected = QByteArray(PQcmdTuples(r.get())).toLongLong();
        return;
    }
    if (affected)
        *affected = -1;
    using Kind = Recordset::Impl::Kind;
    const int n = PQnfields(r.get());
    const int rows = PQntuples(r.get());
    std::vector<Kind> kinds(size_t(n), Kind::Text);
    for (int i = 0; i < n; ++i) {
        rs.addColumn(QString::fromUtf8(PQfname(r.get(), i)));
        // Type numbers of the server's built-in types (pg_type.dat); a domain or any other
        // type comes as text.
        switch (PQftype(r.get(), i)) {
        case 16: // bool: flags are integers
        case 20:
        case 21:
        case 23:
        case 26:
            kinds[size_t(i)] = Kind::Integer;
            break;
        case 700:
        case 701:
        case 1700: // numeric: as a number, as ADO gives decimals
            kinds[size_t(i)] = Kind::Real;
            break;
        case 1082:
        case 1114:
            kinds[size_t(i)] = Kind::ServerDate;
            break;
        case 17:
            kinds[size_t(i)] = Kind::Blob;
            break;
        case 1083: // time
        case 1184: // timestamp with time zone
            kinds[size_t(i)] = Kind::Variant;
            break;
        default:
            break;
        }
    }
    rs.cells.reserve(size_t(rows) * size_t(n));
    size_t textBytes = 0;
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < n; ++i)
            textBytes += size_t(PQgetlength(r.get(), row, i));
    }
    rs.bytes.reserve(textBytes);
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < n; ++i) {
            if (PQgetisnull(r.get(), row, i)) {
                rs.cells.emplace_back();
                continue;
            }
            const char *value = PQgetvalue(r.get(), row, i);
            const int length = PQgetlength(r.get(), row, i);
            switch (kinds[size_t(i)]) {
            case Kind::Integer:
                rs.addNumber(Kind::Integer,
                             value[0] == 't'   ? 1
                             : value[0] == 'f' ? 0
                                               : std::strtoll(value, nullptr, 10),
                             0);
                break;
            case Kind::Real:
                rs.addNumber(Kind::Real, 0, QByteArray::fromRawData(value, length).toDouble());
                break;
            case Kind::Blob: {
                size_t size = 0;
                unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &size);
                rs.addBytes(Kind::Blob, reinterpret_cast<const char *>(raw), qsizetype(size));
                PQfreemem(raw);
                break;
            }
            case Kind::Variant: {
                const QString s = QString::fromLatin1(value, length);
                rs.addVariant(
                    PQftype(r.get(), i) == 1083
                        ? QVariant(QTime::fromString(s, Qt::ISODateWithMs))
                        : QVariant(QDateTime::fromString(QString(s).replace(u' ', u'T'), Qt::ISODateWithMs)
                                       .toLocalTime()));
                break;
            }
            default:
                rs.addBytes(kinds[size_t(i)], value, length);
            }
        }
        ++rs.rows;
    }
    rs.open = true;
}

} // namespace orvane
