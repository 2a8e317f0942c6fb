#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace orvane {

// Rewrites the T-SQL the application writes into SQLite SQL that gives the same rows.
// String literals pass through untouched; anything the rewriter does not recognise is
// left as written so SQLite reports it.
class TsqlTranslator {
public:
    // Cached by statement text; not thread-safe (one per connection). Every GETDATE() of the
    // statement reads `now`.
    QString translate(const QString &tsql, const QDateTime &now);
    static QString translateUncached(const QString &tsql, const QDateTime &now);

private:
    struct Entry {
        QString text;
        bool hasClock = false;
    };
    QHash<QString, Entry> m_cache;
};

} // namespace orvane
