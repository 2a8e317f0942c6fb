#include "foundation/db/SqliteLink.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/SqliteFileCheck.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/services/Clock.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// SQL Server waits for a lock until the command times out; a shorter wait here would show
// "database is locked" to a user while another workstation saves.
constexpr int kSqliteBusyMs = 30000;

const QString kFileGone = QStringLiteral("(o ficheiro da base de dados desapareceu ou foi substituído)");

// SQLite result codes that mean the file under the connection is gone or unusable.
bool sqliteCodeIsBroken(int code)
{
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return code == SQLITE_READONLY_DBMOVED;
    }
}

bool isDateType(const char *declared)
{
    if (!declared)
        return false;
    const QByteArray t = QByteArray(declared).trimmed().toUpper();
    return t.startsWith("DATE") || t == "SMALLDATETIME" || t == "TIMESTAMP";
}

} // namespace

SqliteLink::~SqliteLink()
{
    SqliteLink::release();
}

void SqliteLink::release()
{
    m_readOnly = false;
    m_identity.reset();
    m_handle = nullptr;
    DbLink::release();
}

bool SqliteLink::isBroken(const QSqlError &e) const
{
    return sqliteCodeIsBroken(e.nativeErrorCode().toInt());
}

void SqliteLink::identityFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto *self = static_cast<const SqliteLink *>(sqlite3_user_data(ctx));
    if (self->m_identity)
        sqlite3_result_int64(ctx, *self->m_identity);
    else
        sqlite3_result_null(ctx);
}

// Checked before every statement: SQLite keeps using a deleted, moved or replaced file
// through its open descriptor and cached pages, and would report success. Only stat and
// SQLite's own check: opening and closing the file here would drop this process's
// POSIX locks on it, and another process would then delete the write-ahead log.
bool SqliteLink::fileChanged() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0 || st.st_dev != m_dev || st.st_ino != m_ino)
        return true;
    if (!m_handle)
        return false;
    int moved = 0;
    if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return true;
    // Overwritten in place: read the header through SQLite's own descriptor.
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    char header[16] = {};
    return file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK ||
           std::memcmp(header, "SQLite format 3", sizeof header) != 0;
}

void SqliteLink::failIfFileChanged()
{
    if (fileChanged())
        failBroken(kFileGone);
}

void SqliteLink::openLink(const ConnectionTarget &target)
{
    translator.setDialect(Dialect::sqlite());
    const QString path = target.sqlitePath;
    const QByteArray native = QFile::encodeName(path);
    const QString named = QStringLiteral(" (") + path + QLatin1Char(')');
    // Looked at by name only: this process may already hold the file through SQLite, and a
    // descriptor of our own would drop those locks when closed.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        failOpen(QStringLiteral("unable to open database file") + named);
    if (!S_ISREG(st.st_mode))
        failOpen(QStringLiteral("O caminho não é um ficheiro de base de dados") + named);
    // SQLite would take an empty file for a new database and write one into it.
    if (st.st_size == 0)
        failOpen(QStringLiteral("O ficheiro está vazio: não é uma base de dados (nada foi alterado)") +
                 named);
    const QString folder = QFileInfo(path).absolutePath();
    // Judged with the rights the file system applies to this process (its effective ids).
    m_readOnly = ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0 ||
                 ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) != 0;
    // Without a write-ahead log nobody can be writing (nobody could create one here), and
    // SQLite needs no shared-memory file to read.
    const bool noWriter = m_readOnly && !QFileInfo::exists(path + QStringLiteral("-wal"));
    // Recognised before anything may write: opened for writing, SQLite would switch a
    // foreign file to its write-ahead log on the first statement.
    const SqliteFileCheck check = checkSqliteFile(path, noWriter);
    if (check.kind != SqliteFileCheck::Ours) {
        switch (check.kind) {
        case SqliteFileCheck::NotADatabase:
            failOpen(QStringLiteral("O ficheiro não é uma base de dados SQLite (nada foi alterado)") + named);
        case SqliteFileCheck::Foreign:
            failOpen(QStringLiteral("O ficheiro não é uma base de dados deste programa (nada foi alterado)") +
                     named);
        case SqliteFileCheck::Earlier:
            failOpen(
                QStringLiteral("A base de dados foi criada por uma versão anterior do programa e tem de ser "
                               "actualizada com \"orvane-admin upgrade\" (nada foi alterado)") +
                named);
        default:
            failOpen(check.error + named);
        }
    }
    QString uri = sqliteUri(path);
    if (m_readOnly) {
        uri.replace(QStringLiteral("?mode=rw"), QStringLiteral("?mode=ro"));
        if (noWriter)
            uri += QStringLiteral("&immutable=1");
    }

    QSqlDatabase &db = addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMs));
    if (!db.open())
        failOpen(qtErrorText(db.lastError()) + named);
    const QVariant handle = db.driver()->handle();
    sqlite3 *h = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        h = *static_cast<sqlite3 *const *>(handle.constData());
    m_handle = h;
    if (!h || !registerTsqlFunctions(h) ||
        sqlite3_create_function_v2(h, "tsql_identity", 0, SQLITE_UTF8, this, &SqliteLink::identityFunction,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        failOpen(QStringLiteral("Não foi possível preparar a base de dados SQLite") + named);
    }
    // A double-quoted name SQLite cannot find must be an error, never the text of the name.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The first real read also proves the file is a database, not just a file that opened.
    QStringList pragmas;
    if (!m_readOnly)
        pragmas << QStringLiteral("PRAGMA journal_mode=WAL");
    pragmas << QStringLiteral("PRAGMA foreign_keys=ON")
            << QStringLiteral("PRAGMA busy_timeout=%1").arg(kSqliteBusyMs)
            << QStringLiteral("SELECT count(*) FROM sqlite_schema");
    for (const QString &pragma : std::as_const(pragmas)) {
        const QSqlError e = runPragma(pragma);
        if (e.isValid()) {
            const int code = e.nativeErrorCode().toInt();
            const QString text =
                (code & 0xff) == SQLITE_NOTADB
                    ? QStringLiteral("O ficheiro não é uma base de dados SQLite (nada foi alterado)")
                    : qtErrorText(e);
            failOpen(text + named);
        }
    }
    {
        QSqlQuery q(m_db);
        m_utf8 = q.exec(QStringLiteral("PRAGMA encoding")) && q.next() &&
                 q.value(0).toString().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    }
    readSchemaTypes();
    m_path = path;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
}

// Date columns of the tables are declared so; a view's computed date columns are listed by
// the schema, since SQLite keeps no type for an expression.
void SqliteLink::readSchemaTypes()
{
    m_dateNames.clear();
    m_computedDates.clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (q.exec(
            QStringLiteral("SELECT lower(p.name), p.type FROM sqlite_schema m, pragma_table_info(m.name) p "
                           "WHERE m.type = 'table'"))) {
        while (q.next())
            if (isDateType(q.value(1).toString().toUtf8().constData()))
                m_dateNames.insert(q.value(0).toString());
    }
    q.finish();
    QSqlQuery c(m_db);
    c.setForwardOnly(true);
    if (c.exec(QStringLiteral("SELECT lower(name) FROM orvane_date_columns"))) {
        while (c.next()) {
            m_computedDates.insert(c.value(0).toString());
            m_dateNames.insert(c.value(0).toString());
        }
    }
    c.finish();
    translator.setDateColumns(m_dateNames);
}

QSqlError SqliteLink::runPragma(const QString &sql)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return q.lastError();
    while (q.next()) {
    }
    return {};
}

void SqliteLink::execute(const QString &tsql, Recordset::Impl &rs, qint64 *affected)
{
    failIfFileChanged();
    const TsqlTranslation t = translated([&] { return translator.translateStatement(tsql, clock().now()); });
    executeTranslated(t, rs, affected);
}

// The statements straight on SQLite's handle: going through QtSql cost more than SQLite
// itself on long lists. A batch runs statement by statement, as the server runs it; the
// first statement that returns rows gives the recordset.
void SqliteLink::executeTranslated(const TsqlTranslation &t, Recordset::Impl &rs, qint64 *affected)
{
    const QString &text = t.text;
    const auto *at = reinterpret_cast<const QChar *>(text.utf16());
    const auto *end = at + text.size();
    bool haveRows = false;
    qint64 changed = -1;
    using Cell = Recordset::Impl::Cell;
    using Kind = Recordset::Impl::Kind;
    while (at < end && !QStringView(at, end).trimmed().isEmpty()) {
        sqlite3_stmt *stmt = nullptr;
        const void *tail = nullptr;
        // An insert refused or inserting nothing leaves no key, never the one before it.
        const bool isInsert = startsWithInsert(QStringView(at, end));
        if (isInsert)
            m_identity.reset();
        const int prepared =
            sqlite3_prepare16_v2(m_handle, at, int((end - at) * sizeof(QChar)), &stmt, &tail);
        const auto failWith = [&](int code) {
            const QString message = cleanDbErrorText(QString::fromUtf8(sqlite3_errmsg(m_handle)));
            sqlite3_finalize(stmt);
            if (sqliteCodeIsBroken(code))
                failBroken(message);
            if ((code & 0xff) == SQLITE_READONLY && m_readOnly)
                fail(kErrStatement, QStringLiteral("A base de dados está aberta só para leitura: não há "
                                                   "permissão de escrita no ficheiro ou na sua pasta (") +
                                        m_path + QLatin1Char(')'));
            fail(kErrStatement,
                 message.isEmpty() ? QStringLiteral("Erro desconhecido na base de dados.") : message);
        };
        if (prepared != SQLITE_OK)
            failWith(sqlite3_extended_errcode(m_handle));
        at = tail ? static_cast<const QChar *>(tail) : end;
        if (!stmt)
            continue;
        const int n = sqlite3_column_count(stmt);
        const bool keep = n > 0 && !haveRows;
        if (keep) {
            for (int i = 0; i < n; ++i) {
                QString name = QString(static_cast<const QChar *>(sqlite3_column_name16(stmt, i)));
                const char *declared = sqlite3_column_decltype(stmt, i);
                rs.dateColumns.push_back(
                    declared ? isDateType(declared)
                             : (t.dateColumns.contains(i) || m_computedDates.contains(name.toLower())));
                rs.addColumn(std::move(name));
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!keep)
                continue;
            for (int i = 0; i < n; ++i) {
                Cell c;
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    c.kind = Kind::Integer;
                    c.integer = sqlite3_column_int64(stmt, i);
                    break;
                case SQLITE_FLOAT:
                    c.kind = Kind::Real;
                    c.real = sqlite3_column_double(stmt, i);
                    break;
                case SQLITE_NULL:
                    break;
                case SQLITE_BLOB: {
                    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
                    c.kind = Kind::Blob;
                    c.size = quint32(sqlite3_column_bytes(stmt, i));
                    c.at = rs.bytes.size();
                    if (c.size)
                        rs.bytes.append(data, c.size);
                    break;
                }
                default: {
                    // Texts stay UTF-8 until read: most columns of a list are never looked at. The
                    // blob form of a text is its bytes as stored (UTF-8 in our files), where the
                    // text form copies each value once more to end it with a zero.
                    const auto *chars = static_cast<const char *>(m_utf8 ? sqlite3_column_blob(stmt, i)
                                                                         : sqlite3_column_text(stmt, i));
                    c.kind = Kind::Text;
                    c.size = quint32(sqlite3_column_bytes(stmt, i));
                    c.at = rs.bytes.size();
                    if (c.size)
                        rs.bytes.append(chars, c.size);
                    break;
                }
                }
                rs.cells.push_back(c);
            }
            ++rs.rows;
        }
        // A read that stopped on an error must not pass for a short list.
        if (rc != SQLITE_DONE)
            failWith(sqlite3_extended_errcode(m_handle));
        if (n == 0 && !sqlite3_stmt_readonly(stmt))
            changed = sqlite3_changes64(m_handle);
        if (isInsert && sqlite3_changes64(m_handle) > 0)
            m_identity = sqlite3_last_insert_rowid(m_handle);
        sqlite3_finalize(stmt);
        if (keep) {
            haveRows = true;
            rs.open = true;
        }
    }
    if (affected)
        *affected = haveRows ? -1 : changed;
}

void SqliteLink::runSqlite(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return;
    const QString text = cleanDbErrorText(QString::fromUtf8(message ? message : sqlite3_errmsg(m_handle)));
    sqlite3_free(message);
    if (sqliteCodeIsBroken(sqlite3_extended_errcode(m_handle)))
        failBroken(text);
    fail(kErrStatement, text);
}

void SqliteLink::beginWork()
{
    failIfFileChanged();
    runSqlite("BEGIN IMMEDIATE");
}

void SqliteLink::commitWork()
{
    // SQLite ends a transaction itself on some failures; committing then must fail.
    if (sqlite3_get_autocommit(m_handle))
        fail(kErrStatement, QStringLiteral("A transacção foi anulada pela base de dados."));
    try {
        runSqlite("COMMIT");
    } catch (...) {
        if (isOpen() && !sqlite3_get_autocommit(m_handle))
            sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteLink::rollbackWork()
{
    if (!sqlite3_get_autocommit(m_handle))
        runSqlite("ROLLBACK");
}

} // namespace orvane
