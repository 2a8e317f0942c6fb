#pragma once

#include "foundation/db/DbLink.h"

#include <QSet>
#include <optional>
#include <sqlite3.h>
#include <sys/types.h>

namespace orvane {

// The embedded database: one SQLite file shared by the processes of one machine. Statements
// are translated from T-SQL and run straight on SQLite's handle.
class SqliteLink : public DbLink {
public:
    using DbLink::DbLink;
    ~SqliteLink() override;

    void execute(const QString &tsql, Recordset::Impl &rs, qint64 *affected) override;

protected:
    void openLink(const ConnectionTarget &target) override;
    void beginWork() override;
    void commitWork() override;
    void rollbackWork() override;
    bool isBroken(const QSqlError &e) const override;
    void release() override;

private:
    // A deleted, moved or replaced file is a broken link.
    bool fileChanged() const;
    void failIfFileChanged();
    void runSqlite(const char *sql);
    QSqlError runPragma(const QString &sql);
    void readSchemaTypes();
    void executeTranslated(const TsqlTranslation &t, Recordset::Impl &rs, qint64 *affected);
    static void identityFunction(sqlite3_context *ctx, int, sqlite3_value **);

    TsqlTranslator translator;
    // The file as it was when opened.
    QString m_path;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    sqlite3 *m_handle = nullptr; // owned by the Qt driver
    bool m_utf8 = false;         // the file keeps its texts as UTF-8
    bool m_readOnly = false;
    // @@Identity as the server keeps it: the key of this connection's last insert, null
    // before any and after an insert that inserted nothing (SQLite would keep the old key).
    std::optional<sqlite3_int64> m_identity;
    // Names of the columns that hold dates (lower case): every date column of a table, and
    // the computed ones of the views, which SQLite knows no type for.
    QSet<QString> m_dateNames;
    QSet<QString> m_computedDates;
};

} // namespace orvane
