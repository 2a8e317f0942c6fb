#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace orvane {

// A statement the embedded database cannot run with the server's meaning.
struct TsqlRefused {
    QString message;
};

struct TsqlTranslation {
    QString text;
    // Result columns (by position) that the statement computes as dates.
    QSet<int> dateColumns;
};

// Rewrites the T-SQL the application writes into SQLite SQL that gives the same rows.
// String literals pass through untouched. What the server would refuse, or what cannot be
// given the server's meaning here, is refused (TsqlRefused) rather than guessed at.
class TsqlTranslator {
public:
    // Cached by statement text; not thread-safe (one per connection). Every GETDATE() of the
    // statement reads `now`. Throws TsqlRefused.
    TsqlTranslation translateStatement(const QString &tsql, const QDateTime &now);
    QString translate(const QString &tsql, const QDateTime &now)
    {
        return translateStatement(tsql, now).text;
    }
    static QString translateUncached(const QString &tsql, const QDateTime &now,
                                     const QSet<QString> &dateColumns = {});

    // Lower-case names of the database's date columns, for typing expressions built on them.
    void setDateColumns(const QSet<QString> &names);

private:
    struct Entry {
        QString text;
        QSet<int> dateColumns;
        bool hasClock = false;
        QString refused; // non-empty: the statement is refused with this message
    };
    QHash<QString, Entry> m_cache;
    QSet<QString> m_dateColumns;
};

} // namespace orvane
