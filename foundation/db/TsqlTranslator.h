#pragma once

#include <QHash>
#include <QString>

namespace orvane {

// Rewrites the T-SQL the application writes into SQLite SQL that gives the same rows.
// String literals pass through untouched; anything the rewriter does not recognise is
// left as written so SQLite reports it.
class TsqlTranslator {
public:
    // Cached by statement text; not thread-safe (one per connection).
    QString translate(const QString &tsql);
    static QString translateUncached(const QString &tsql);

private:
    QHash<QString, QString> m_cache;
};

} // namespace orvane
