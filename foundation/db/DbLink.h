#pragma once

#include "foundation/db/Connection.h"
#include "foundation/db/DbErrorText.h"
#include "foundation/db/RecordsetData.h"
#include "foundation/db/TsqlTranslator.h"
#include "foundation/errors/OrvaneError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringView>
#include <functional>

namespace orvane {

struct ConnectionTarget;

// ADO's numbers, so the error convention filters the same way it did there.
inline constexpr int kErrStatement = -2147217900;  // 0x80040E14: the provider rejected the command
inline constexpr int kErrOpenFailed = -2147467259; // 0x80004005: the provider could not connect
inline constexpr int kErrProviderNotFound = 3706;

inline const QString kClosedText =
    QStringLiteral("Não é possível utilizar a ligação para efectuar esta operação. "
                   "Está fechada ou é inválida neste contexto.");

// What a connection keeps across its links: the last error and who to tell of a lost link.
struct LinkReports {
    QList<DbError> errors;
    std::function<void()> onLost;

    // Records the failure as the connection's only error and throws it.
    [[noreturn]] void fail(int number, const QString &description);
};

// One open link to one back end, behind Connection. Every failure is recorded in the
// connection's reports and thrown; a link found broken closes itself first.
class DbLink {
public:
    explicit DbLink(LinkReports &reports) : m_reports(reports) {}
    virtual ~DbLink();
    DbLink(const DbLink &) = delete;
    DbLink &operator=(const DbLink &) = delete;

    // name is the Qt driver's connection name, unique per open.
    void open(const ConnectionTarget &target, const QString &name);
    bool isOpen() const { return m_open; }
    void close() { release(); }

    // Runs one T-SQL statement into rs.
    virtual void execute(const QString &tsql, Recordset::Impl &rs, qint64 *affected) = 0;

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }

    [[noreturn]] void fail(int number, const QString &description) { m_reports.fail(number, description); }

protected:
    virtual void openLink(const ConnectionTarget &target) = 0;
    // Through the Qt driver; the embedded file has its own.
    virtual void beginWork();
    virtual void commitWork();
    virtual void rollbackWork();
    // Whether a failed call of the Qt driver means the link is gone.
    virtual bool isBroken(const QSqlError &e) const = 0;
    // Drops the link and everything known about it; closing twice is harmless.
    virtual void release();

    QSqlDatabase &addDatabase(const QString &driver);
    [[noreturn]] void failOpen(const QString &description);
    [[noreturn]] void failBroken(const QString &detail);
    // A failed call of the Qt driver: a broken link or a refused statement.
    [[noreturn]] void failQt(const QSqlError &e);
    // The statement's translation, or the translator's refusal as a failed statement.
    TsqlTranslation translated(const std::function<TsqlTranslation()> &translate);
    // A statement through the Qt driver, rows and all.
    void executeQt(const QString &text, Recordset::Impl &rs, qint64 *affected);

    QSqlDatabase m_db;
    bool m_inTransaction = false;

private:
    LinkReports &m_reports;
    QString m_name;
    bool m_open = false;
};

// The Qt driver's text of an error, cut as every error text is.
QString qtErrorText(const QSqlError &e);
// Whether the statement at the start of text is an insert, past blanks and comments.
bool startsWithInsert(QStringView text);

} // namespace orvane
