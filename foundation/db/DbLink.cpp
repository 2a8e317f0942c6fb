/*
 * Base behaviour shared by every back-end link: it opens under a Qt connection name, releases that
 * name again, and turns each failure into one error that is recorded in LinkReports and thrown. It
 * also keeps the transaction flag and runs a statement through QSqlQuery into a Recordset::Impl.
 * Subclasses supply openLink, isBroken and execute. open() stores the name before calling
 * openLink, so the addDatabase call made during opening registers under that name. The transaction
 * calls check the flag first and then call the virtual *Work hooks.
 */
#include "foundation/db/DbLink.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace orvane {

void LinkReports::fail(int number, const QString &description)
{
    errors = {DbError{number, description}};
    throw OrvaneError(number, description);
}

// The back end's own text comes first, then Qt's text; the fixed message is used only when both
// are blank. The native code is passed as the state, so a code beginning with 22 also has its
// quoted values cut.
QString qtErrorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        return QStringLiteral("Erro desconhecido na base de dados.");
    return cleanDbErrorText(t, e.nativeErrorCode());
}

bool startsWithInsert(QStringView text)
{
    for (;;) {
        text = text.trimmed();
        if (text.startsWith(u"--")) {
            const qsizetype eol = text.indexOf(u'\n');
            text = eol < 0 ? QStringView() : text.mid(eol + 1);
        } else if (text.startsWith(u"/*")) {
            const qsizetype close = text.indexOf(u"*/", 2);
            text = close < 0 ? QStringView() : text.mid(close + 2);
        } else {
            return text.startsWith(u"INSERT", Qt::CaseInsensitive);
        }
    }
}

// Qualified because during destruction the subclass part is already gone, so only the base release
// can run here.
DbLink::~DbLink()
{
    DbLink::release();
}

// m_open is set only after openLink returns. A throwing openLink therefore leaves the link closed,
// and failBroken during opening does not report a lost link.
void DbLink::open(const ConnectionTarget &target, const QString &name)
{
    m_name = name;
    openLink(target);
    m_open = true;
}

QSqlDatabase &DbLink::addDatabase(const QString &driver)
{
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    return m_db;
}

// The flags are cleared even when no name was ever set. m_db is reset before removeDatabase
// because Qt warns while a handle still refers to the connection. Once m_name is cleared, a second
// call returns early.
void DbLink::release()
{
    m_open = false;
    m_inTransaction = false;
    if (m_name.isEmpty())
        return;
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

// Releases first, so the half-made connection name is removed before the throw.
void DbLink::failOpen(const QString &description)
{
    release();
    fail(kErrOpenFailed, description);
}

void DbLink::failBroken(const QString &detail)
{
    // Captured before release clears m_open; only a link that was really open reports itself lost.
    const bool wasOpen = m_open;
    release();
    if (wasOpen && m_reports.onLost)
        m_reports.onLost();
    fail(kErrConnectionClosed, detail.isEmpty() ? kClosedText : kClosedText + QLatin1Char(' ') + detail);
}

void DbLink::failQt(const QSqlError &e)
{
    if (isBroken(e))
        failBroken(qtErrorText(e));
    // Reached only for an error that does not mean a broken link, since failBroken never returns.
    fail(kErrStatement, qtErrorText(e));
}

// Only TsqlRefused is caught; other exceptions from the translator pass through. fail never
// returns, so no value is needed after the catch.
TsqlTranslation DbLink::translated(const std::function<TsqlTranslation()> &translate)
{
    try {
        return translate();
    } catch (const TsqlRefused &refused) {
        fail(kErrStatement, cleanDbErrorText(refused.message));
    }
}

void DbLink::beginTrans()
{
    if (m_inTransaction)
        fail(kErrStatement, QStringLiteral("Já existe uma transacção em curso nesta ligação."));
    beginWork();
    // Set only after beginWork succeeds, so a failed begin leaves no transaction recorded.
    m_inTransaction = true;
}

void DbLink::commitTrans()
{
    if (!m_inTransaction)
        fail(kErrStatement, QStringLiteral("Não há nenhuma transacção em curso nesta ligação."));
    // Cleared before the work, so a failed commit or rollback still leaves the link outside a
    // transaction.
    m_inTransaction = false;
    commitWork();
}

void DbLink::rollbackTrans()
{
    if (!m_inTransaction)
        fail(kErrStatement, QStringLiteral("Não há nenhuma transacção em curso nesta ligação."));
    m_inTransaction = false;
    rollbackWork();
}

void DbLink::beginWork()
{
    if (!m_db.transaction())
        failQt(m_db.lastError());
}

void DbLink::commitWork()
{
    if (!m_db.commit()) {
        // Taken before rollback, which would replace lastError. The rollback stops a failed commit
        // from leaving the server's transaction open.
        const QSqlError e = m_db.lastError();
        m_db.rollback();
        failQt(e);
    }
}

void DbLink::rollbackWork()
{
    if (!m_db.rollback())
        failQt(m_db.lastError());
}

void DbLink::executeQt(const QString &text, Recordset::Impl &rs, qint64 *affected)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Decimals as numbers, as ADO gives them, rather than as texts.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.exec(text)) {
        const QSqlError e = q.lastError();
        // The result is released before failQt, which may release the whole link.
        q.finish();
        failQt(e);
    }
    if (affected)
        *affected = q.isSelect() ? -1 : q.numRowsAffected();
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        for (int i = 0; i < n; ++i)
            rs.addColumn(rec.fieldName(i));
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                QVariant v = q.value(i);
                // A typed null becomes an invalid QVariant. Dates become midnight QDateTimes, and
                // booleans become 1 or 0.
                if (v.isNull())
                    v = QVariant();
                else if (v.typeId() == QMetaType::QDate)
                    v = QDateTime(v.toDate(), QTime(0, 0));
                else if (v.typeId() == QMetaType::Bool) // a bit column: flags are integers
                    v = QVariant(v.toBool() ? 1 : 0);
                // Values go in row by row, n per row, in column order; rs.rows counts the rows.
                rs.addVariant(std::move(v));
            }
            ++rs.rows;
        }
        // A read that stopped on an error must not pass for a short list.
        if (q.lastError().isValid()) {
            const QSqlError e = q.lastError();
            q.finish();
            failQt(e);
        }
        // Only a select opens the recordset; any other statement leaves it closed with no columns.
        rs.open = true;
    }
    q.finish();
}

} // namespace orvane
