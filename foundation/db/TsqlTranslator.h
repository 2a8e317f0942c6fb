#pragma once

#include "foundation/db/Dialect.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace orvane {

// A statement the embedded database cannot run with the server's meaning.
struct TsqlRefused {
    QString message;
};

struct TsqlTranslation {
    QString text;
    // Result columns (by position) that the statement computes as dates.
    QSet<int> dateColumns;
    // PostgreSQL: an INSERT that hands back the key it gave (RETURNING), for @@Identity.
    bool returnsIdentity = false;
    // The statement is BEGIN, COMMIT or ROLLBACK: the connection runs it as its own.
    QString transaction;
};

// What the session knows that a statement may read (@@Identity, @@TRANCOUNT).
struct TsqlSession {
    std::optional<qint64> identity;
    int tranCount = 0;
};

// Rewrites the T-SQL the application writes into the SQL of a back end (its Dialect) that
// gives the same rows. String literals pass through untouched. What the server would refuse,
// or what cannot be given the server's meaning there, is refused (TsqlRefused) rather than
// guessed at.
class TsqlTranslator {
public:
    explicit TsqlTranslator(const Dialect &dialect = Dialect::sqlite());
    void setDialect(const Dialect &dialect);
    const Dialect &dialect() const { return *m_dialect; }
    // PostgreSQL: the key column of each table that numbers its rows (lower-case names).
    void setIdentityColumns(const QHash<QString, QString> &tableToColumn);

    // Cached by statement text; not thread-safe (one per connection). Every GETDATE() of the
    // statement reads `now`. Throws TsqlRefused.
    TsqlTranslation translateStatement(const QString &tsql, const QDateTime &now,
                                       const TsqlSession &session = {});
    QString translate(const QString &tsql, const QDateTime &now)
    {
        return translateStatement(tsql, now).text;
    }
    static QString translateUncached(const QString &tsql, const QDateTime &now,
                                     const QSet<QString> &dateColumns = {},
                                     const Dialect &dialect = Dialect::sqlite());

    // Lower-case names of the database's date columns, for typing expressions built on them.
    void setDateColumns(const QSet<QString> &names);

private:
    struct Entry {
        QString text;
        QSet<int> dateColumns;
        bool hasClock = false;
        bool hasSession = false; // reads @@Identity or @@TRANCOUNT (PostgreSQL)
        bool returnsIdentity = false;
        QString transaction;
        QString refused; // non-empty: the statement is refused with this message
    };
    QHash<QString, Entry> m_cache;
    QSet<QString> m_dateColumns;
    QHash<QString, QString> m_identityColumns;
    const Dialect *m_dialect;
};

} // namespace orvane
