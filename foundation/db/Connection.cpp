#include "foundation/db/Connection.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/DigitText.h"
#include "foundation/db/SqliteFileCheck.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/db/TsqlTranslator.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QRegularExpression>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane {

namespace {

// ADO's numbers, so the error convention filters the same way it did there.
constexpr int kErrStatement = -2147217900;  // 0x80040E14: the provider rejected the command
constexpr int kErrOpenFailed = -2147467259; // 0x80004005: the provider could not connect
constexpr int kErrProviderNotFound = 3706;
constexpr int kErrAlreadyOpen = 3705;
constexpr int kErrItemNotFound = 3265;
constexpr int kErrNoCurrentRecord = 3021;
constexpr int kErrRecordsetClosed = 3704;

// SQL Server waits for a lock until the command times out; a shorter wait here would show
// "database is locked" to a user while another workstation saves.
constexpr int kSqliteBusyMs = 30000;

const QString kClosedText = QStringLiteral("Não é possível utilizar a ligação para efectuar esta operação. "
                                           "Está fechada ou é inválida neste contexto.");

QString sqlErrorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("Erro desconhecido na base de dados.");
    return t;
}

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

// FreeTDS reports a dropped server link with these client message numbers.
bool odbcErrorIsBroken(const QSqlError &e)
{
    static const QStringList codes = {QStringLiteral("20003"), QStringLiteral("20004"),
                                      QStringLiteral("20006"), QStringLiteral("20047"),
                                      QStringLiteral("20017"), QStringLiteral("20009")};
    if (codes.contains(e.nativeErrorCode()))
        return true;
    const QString t = e.databaseText() + QLatin1Char(' ') + e.driverText();
    return t.contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("server failed"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("connection is dead"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("08S01"));
}

// Stored dates are "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss". Read digit by digit: a format
// parser per cell made long lists slow. Anything else, or an impossible date or local time,
// stays text.
QVariant isoTextToDateTime(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString s = v.toString();
    const qsizetype n = s.size();
    if (n != 10 && n != 19)
        return v;
    if (s.at(4) != u'-' || s.at(7) != u'-')
        return v;
    const int year = digitsAt(s, 0, 4);
    const int month = digitsAt(s, 5, 2);
    const int day = digitsAt(s, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return v;
    const QDate date(year, month, day);
    if (!date.isValid())
        return v;
    QTime time(0, 0);
    if (n == 19) {
        if (s.at(10) != u' ' || s.at(13) != u':' || s.at(16) != u':')
            return v;
        const int hour = digitsAt(s, 11, 2);
        const int minute = digitsAt(s, 14, 2);
        const int second = digitsAt(s, 17, 2);
        if (hour < 0 || minute < 0 || second < 0 || !QTime::isValid(hour, minute, second))
            return v;
        time = QTime(hour, minute, second);
    }
    const QDateTime dt(date, time);
    return dt.isValid() ? QVariant(dt) : v;
}

// A PostgreSQL date or timestamp in the ISO output style: "yyyy-MM-dd", or with
// " HH:mm:ss" and up to six decimals of a second (kept to the millisecond, as the server's
// datetime is). "infinity" and years beyond 9999 stay text.
QVariant serverTimestamp(const QString &s)
{
    const qsizetype n = s.size();
    if (n == 10 || n == 19)
        return isoTextToDateTime(QVariant(s));
    if (n < 21 || s.at(19) != u'.')
        return QVariant(s);
    const QVariant whole = isoTextToDateTime(QVariant(s.left(19)));
    if (whole.typeId() != QMetaType::QDateTime)
        return QVariant(s);
    int ms = 0;
    for (qsizetype i = 20; i < n; ++i) {
        const char16_t ch = s.at(i).unicode();
        if (ch < u'0' || ch > u'9')
            return QVariant(s);
        if (i < 23)
            ms = ms * 10 + (ch - u'0');
    }
    for (qsizetype i = std::min<qsizetype>(n, 23); i < 23; ++i)
        ms *= 10;
    return QVariant(whole.toDateTime().addMSecs(ms));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Recordset

struct Recordset::Impl {
    QStringList columns;
    QHash<QString, int> index; // lower-case name -> first column with that name

    // Rows are kept flat (row * columns + column) in small cells; texts and blobs sit in one
    // byte buffer. A long list then costs a few allocations instead of one per value, and a
    // value becomes a QVariant only when it is read.
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob, Variant, ServerDate };
    struct Cell {
        Kind kind = Kind::Null;
        quint32 size = 0; // bytes of a text or blob
        union {
            qint64 integer = 0;
            double real;
            qsizetype at; // offset in bytes, or index in variants
        };
    };
    std::vector<Cell> cells;
    std::string bytes;        // UTF-8 texts and blobs from SQLite
    QList<QVariant> variants; // values as the Qt driver gave them

    qsizetype rows = 0;
    qsizetype current = 0;
    bool open = false;
    // SQLite keeps dates as text: only the columns known to hold dates turn them back into
    // dates, so a text that merely looks like one ("1985-07-23", a password) stays text.
    std::vector<bool> dateColumns;

    // Each local date costs a time-zone look-up, and a list repeats many of its dates.
    mutable QHash<QString, QVariant> dates;

    int columnOf(const QString &name) const { return index.value(name.toLower(), -1); }

    void addVariant(QVariant v)
    {
        Cell c;
        c.kind = Kind::Variant;
        c.at = variants.size();
        variants.append(std::move(v));
        cells.push_back(c);
    }

    // A stored text, or the date it holds in the stored date form.
    QVariant textValue(int column, const QString &s) const
    {
        if (size_t(column) >= dateColumns.size() || !dateColumns[size_t(column)] ||
            (s.size() != 10 && s.size() != 19) || s.at(4) != u'-')
            return QVariant(s);
        auto it = dates.constFind(s);
        if (it == dates.constEnd())
            it = dates.insert(s, isoTextToDateTime(QVariant(s)));
        return *it;
    }

    QVariant cell(int column) const
    {
        const Cell &c = cells[size_t(current * columns.size() + column)];
        switch (c.kind) {
        case Kind::Null:
            return QVariant();
        case Kind::Integer:
            return QVariant(qlonglong(c.integer));
        case Kind::Real:
            return QVariant(c.real);
        case Kind::Text:
            return c.size == 0 ? QVariant(QStringLiteral(""))
                               : textValue(column, QString::fromUtf8(bytes.data() + c.at, c.size));
        case Kind::Blob:
            return QVariant(QByteArray(bytes.data() + c.at, c.size));
        case Kind::Variant: {
            const QVariant &v = variants.at(c.at);
            return v.typeId() == QMetaType::QString ? textValue(column, v.toString()) : v;
        }
        case Kind::ServerDate: {
            const QString s = QString::fromLatin1(bytes.data() + c.at, c.size);
            auto it = dates.constFind(s);
            if (it == dates.constEnd())
                it = dates.insert(s, serverTimestamp(s));
            return *it;
        }
        }
        return QVariant();
    }

    // A cell of text: a text, a number or a date as the server wrote it.
    void addBytes(Kind kind, const char *data, qsizetype size)
    {
        Cell c;
        c.kind = kind;
        c.at = qsizetype(bytes.size());
        c.size = quint32(size);
        bytes.append(data, size_t(size));
        cells.push_back(c);
    }
    void addNumber(Kind kind, qint64 integer, double real)
    {
        Cell c;
        c.kind = kind;
        if (kind == Kind::Integer)
            c.integer = integer;
        else
            c.real = real;
        cells.push_back(c);
    }
};

Recordset::Recordset() : d(std::make_shared<Impl>()) {}
Recordset::~Recordset() = default;
Recordset::Recordset(const Recordset &) = default;
Recordset &Recordset::operator=(const Recordset &) = default;
Recordset::Recordset(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}

bool Recordset::eof() const
{
    return !d->open || d->current >= d->rows;
}

void Recordset::moveNext()
{
    if (!d->open)
        throw OrvaneError(kErrRecordsetClosed,
                          QStringLiteral("A operação não é permitida quando o objecto está fechado."));
    if (d->current >= d->rows)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    ++d->current;
}

QVariant Recordset::field(const QString &name) const
{
    if (!d->open)
        throw OrvaneError(kErrRecordsetClosed,
                          QStringLiteral("A operação não é permitida quando o objecto está fechado."));
    const int c = d->columnOf(name);
    if (c < 0)
        throw OrvaneError(kErrItemNotFound,
                          QStringLiteral("Item cannot be found in the collection corresponding to "
                                         "the requested name or ordinal."));
    if (d->current >= d->rows)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    return d->cell(c);
}

bool Recordset::hasField(const QString &name) const
{
    return d->columnOf(name) >= 0;
}

int Recordset::indexOf(const QString &name) const
{
    return d->columnOf(name);
}

QVariant Recordset::value(int column) const
{
    if (!d->open)
        throw OrvaneError(kErrRecordsetClosed,
                          QStringLiteral("A operação não é permitida quando o objecto está fechado."));
    if (column < 0 || column >= d->columns.size())
        throw OrvaneError(kErrItemNotFound,
                          QStringLiteral("Item cannot be found in the collection corresponding to "
                                         "the requested name or ordinal."));
    if (d->current >= d->rows)
        throw OrvaneError(kErrNoCurrentRecord,
                          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    return d->cell(column);
}

QStringList Recordset::columns() const
{
    return d->columns;
}

void Recordset::close()
{
    d->open = false;
    d->cells = {};
    d->bytes = std::string();
    d->variants = {};
    d->dates = {};
    d->rows = 0;
    d->current = 0;
}

bool Recordset::isOpen() const
{
    return d->open;
}

// ---------------------------------------------------------------------------------------------
// Connection

struct Connection::Impl {
    QString connectionString;
    QString name; // QSqlDatabase connection name, unique per open
    QSqlDatabase db;
    bool sqlite = false;
    bool postgres = false;
    PGconn *pgHandle = nullptr; // owned by db
    bool open = false;
    QList<DbError> errors;
    TsqlTranslator translator;
    // The SQLite file as it was when opened: a deleted or replaced file is a broken link.
    QString sqlitePath;
    dev_t sqliteDev = 0;
    ino_t sqliteIno = 0;
    sqlite3 *sqliteHandle = nullptr; // owned by db
    bool sqliteUtf8 = false;         // the file keeps its texts as UTF-8
    std::function<void()> onLost;

    [[noreturn]] void fail(int number, const QString &description)
    {
        errors = {DbError{number, description}};
        throw OrvaneError(number, description);
    }

    void release()
    {
        open = false;
        inTransaction = false;
        readOnly = false;
        identity.reset();
        if (name.isEmpty())
            return;
        if (db.isValid())
            db.close();
        sqliteHandle = nullptr;
        pgHandle = nullptr;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }

    [[noreturn]] void failBroken(const QString &detail)
    {
        const bool wasOpen = open;
        release();
        if (wasOpen && onLost)
            onLost();
        fail(kErrConnectionClosed, detail.isEmpty() ? kClosedText : kClosedText + QLatin1Char(' ') + detail);
    }

    // Checked before every statement: SQLite keeps using a deleted, moved or replaced file
    // through its open descriptor and cached pages, and would report success. Only stat and
    // SQLite's own check: opening and closing the file here would drop this process's
    // POSIX locks on it, and another process would then delete the write-ahead log.
    bool sqliteFileChanged() const
    {
        struct stat st {};
        if (::stat(QFile::encodeName(sqlitePath).constData(), &st) != 0 || st.st_dev != sqliteDev ||
            st.st_ino != sqliteIno)
            return true;
        if (!sqliteHandle)
            return false;
        int moved = 0;
        if (sqlite3_file_control(sqliteHandle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
            return true;
        // Overwritten in place: read the header through SQLite's own descriptor.
        sqlite3_file *file = nullptr;
        if (sqlite3_file_control(sqliteHandle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods)
            return false;
        char header[16] = {};
        return file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK ||
               std::memcmp(header, "SQLite format 3", sizeof header) != 0;
    }

    bool inTransaction = false;
    bool readOnly = false;
    // @@Identity as the server keeps it: the key of this connection's last insert, null
    // before any and after an insert that inserted nothing (SQLite would keep the old key).
    std::optional<sqlite3_int64> identity;

    // Names of the columns that hold dates (lower case): every date column of a table, and
    // the computed ones of the views, which SQLite knows no type for.
    QSet<QString> dateNames;
    QSet<QString> computedDates;
    int schemaVersion = 0;

    void openSqlite(const ConnectionTarget &target);
    void openOdbc(const ConnectionTarget &target);
    void openPostgres(const ConnectionTarget &target);
    void executePostgres(const QString &tsql, const TsqlTranslation &t, Recordset::Impl &rs,
                         qint64 *affected);
    // PostgreSQL ends a transaction at its first failed statement and answers a later COMMIT
    // with a rollback that is no error.
    bool serverAbortedTransaction() const
    {
        return pgHandle && PQtransactionStatus(pgHandle) == PQTRANS_INERROR;
    }
    // A failed statement on a link that is gone: the server stopped, restarted or dropped us.
    bool isBroken(const QSqlError &e) const
    {
        if (postgres)
            return serverLinkIsBroken(e.nativeErrorCode(),
                                      e.databaseText() + QLatin1Char(' ') + e.driverText());
        return odbcErrorIsBroken(e);
    }
    bool serverLinkIsBroken(const QString &state, const QString &text) const
    {
        if (!pgHandle || PQstatus(pgHandle) != CONNECTION_OK)
            return true;
        // The server's word that it ended the session (shutdown, restart, administrator)
        // arrives before libpq sees the socket close.
        if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
            return true;
        return text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive) ||
               text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive) ||
               text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive);
    }
    void executeLibpq(const QString &text, Recordset::Impl &rs, qint64 *affected);
    QSqlError runPragma(const QString &sql);
    void readSchemaTypes();
    static void identityFunction(sqlite3_context *ctx, int, sqlite3_value **)
    {
        const auto *self = static_cast<const Impl *>(sqlite3_user_data(ctx));
        if (self->identity)
            sqlite3_result_int64(ctx, *self->identity);
        else
            sqlite3_result_null(ctx);
    }
    void executeSqlite(const TsqlTranslation &t, Recordset::Impl &rs, qint64 *affected);
    void executeQt(const QString &text, Recordset::Impl &rs, qint64 *affected);
    void runSqlite(const char *sql);
};

// Whether the statement at the start of text is an insert, past blanks and comments.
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

bool isDateType(const char *declared)
{
    if (!declared)
        return false;
    const QByteArray t = QByteArray(declared).trimmed().toUpper();
    return t.startsWith("DATE") || t == "SMALLDATETIME" || t == "TIMESTAMP";
}

// The statements straight on SQLite's handle: going through QtSql cost more than SQLite
// itself on long lists. A batch runs statement by statement, as the server runs it; the
// first statement that returns rows gives the recordset.
void Connection::Impl::executeSqlite(const TsqlTranslation &t, Recordset::Impl &rs, qint64 *affected)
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
            identity.reset();
        const int prepared =
            sqlite3_prepare16_v2(sqliteHandle, at, int((end - at) * sizeof(QChar)), &stmt, &tail);
        const auto failWith = [&](int code) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(sqliteHandle)).trimmed();
            sqlite3_finalize(stmt);
            if (sqliteCodeIsBroken(code))
                failBroken(message);
            if ((code & 0xff) == SQLITE_READONLY && readOnly)
                fail(kErrStatement, QStringLiteral("A base de dados está aberta só para leitura: não há "
                                                   "permissão de escrita no ficheiro ou na sua pasta (") +
                                        sqlitePath + QLatin1Char(')'));
            fail(kErrStatement,
                 message.isEmpty() ? QStringLiteral("Erro desconhecido na base de dados.") : message);
        };
        if (prepared != SQLITE_OK)
            failWith(sqlite3_extended_errcode(sqliteHandle));
        at = tail ? static_cast<const QChar *>(tail) : end;
        if (!stmt)
            continue;
        const int n = sqlite3_column_count(stmt);
        const bool keep = n > 0 && !haveRows;
        if (keep) {
            for (int i = 0; i < n; ++i) {
                QString name =
                    QString(static_cast<const QChar *>(sqlite3_column_name16(stmt, i))).remove(u'"');
                const QString key = name.toLower();
                if (!rs.index.contains(key))
                    rs.index.insert(key, i);
                const char *declared = sqlite3_column_decltype(stmt, i);
                rs.dateColumns.push_back(declared
                                             ? isDateType(declared)
                                             : (t.dateColumns.contains(i) || computedDates.contains(key)));
                rs.columns << std::move(name);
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
                    const auto *chars = static_cast<const char *>(sqliteUtf8 ? sqlite3_column_blob(stmt, i)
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
            failWith(sqlite3_extended_errcode(sqliteHandle));
        if (n == 0 && !sqlite3_stmt_readonly(stmt))
            changed = sqlite3_changes64(sqliteHandle);
        if (isInsert && sqlite3_changes64(sqliteHandle) > 0)
            identity = sqlite3_last_insert_rowid(sqliteHandle);
        sqlite3_finalize(stmt);
        if (keep) {
            haveRows = true;
            rs.open = true;
        }
    }
    if (affected)
        *affected = haveRows ? -1 : changed;
}

// Date columns of the tables are declared so; a view's computed date columns are listed by
// the schema, since SQLite keeps no type for an expression.
void Connection::Impl::readSchemaTypes()
{
    dateNames.clear();
    computedDates.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(
            QStringLiteral("SELECT lower(p.name), p.type FROM sqlite_schema m, pragma_table_info(m.name) p "
                           "WHERE m.type = 'table'"))) {
        while (q.next())
            if (isDateType(q.value(1).toString().toUtf8().constData()))
                dateNames.insert(q.value(0).toString());
    }
    q.finish();
    QSqlQuery c(db);
    c.setForwardOnly(true);
    if (c.exec(QStringLiteral("SELECT lower(name) FROM orvane_date_columns"))) {
        while (c.next()) {
            computedDates.insert(c.value(0).toString());
            dateNames.insert(c.value(0).toString());
        }
    }
    c.finish();
    schemaVersion = 0;
    QSqlQuery v(db);
    if (v.exec(QStringLiteral("PRAGMA user_version")) && v.next())
        schemaVersion = v.value(0).toInt();
    v.finish();
    translator.setDateColumns(dateNames);
}

QSqlError Connection::Impl::runPragma(const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return q.lastError();
    while (q.next()) {
    }
    return {};
}

void Connection::Impl::openSqlite(const ConnectionTarget &target)
{
    const QString path = target.sqlitePath;
    const QByteArray native = QFile::encodeName(path);
    const QString named = QStringLiteral(" (") + path + QLatin1Char(')');
    // Looked at by name only: this process may already hold the file through SQLite, and a
    // descriptor of our own would drop those locks when closed.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        release();
        fail(kErrOpenFailed, QStringLiteral("unable to open database file") + named);
    }
    if (!S_ISREG(st.st_mode)) {
        release();
        fail(kErrOpenFailed, QStringLiteral("O caminho não é um ficheiro de base de dados") + named);
    }
    // SQLite would take an empty file for a new database and write one into it.
    if (st.st_size == 0) {
        release();
        fail(kErrOpenFailed,
             QStringLiteral("O ficheiro está vazio: não é uma base de dados (nada foi alterado)") + named);
    }
    const QString folder = QFileInfo(path).absolutePath();
    // Judged with the rights the file system applies to this process (its effective ids).
    readOnly = ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0 ||
               ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) != 0;
    // Without a write-ahead log nobody can be writing (nobody could create one here), and
    // SQLite needs no shared-memory file to read.
    const bool noWriter = readOnly && !QFileInfo::exists(path + QStringLiteral("-wal"));
    // Recognised before anything may write: opened for writing, SQLite would switch a
    // foreign file to its write-ahead log on the first statement.
    const SqliteFileCheck check = checkSqliteFile(path, noWriter);
    if (check.kind != SqliteFileCheck::Ours) {
        release();
        switch (check.kind) {
        case SqliteFileCheck::NotADatabase:
            fail(kErrOpenFailed,
                 QStringLiteral("O ficheiro não é uma base de dados SQLite (nada foi alterado)") + named);
        case SqliteFileCheck::Foreign:
            fail(kErrOpenFailed,
                 QStringLiteral("O ficheiro não é uma base de dados deste programa (nada foi alterado)") +
                     named);
        case SqliteFileCheck::Earlier:
            fail(kErrOpenFailed,
                 QStringLiteral("A base de dados foi criada por uma versão anterior do programa e tem de ser "
                                "actualizada com \"orvane-admin upgrade\" (nada foi alterado)") +
                     named);
        default:
            fail(kErrOpenFailed, check.error + named);
        }
    }
    QString uri = sqliteUri(path);
    if (readOnly) {
        uri.replace(QStringLiteral("?mode=rw"), QStringLiteral("?mode=ro"));
        if (noWriter)
            uri += QStringLiteral("&immutable=1");
    }

    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMs));
    if (!db.open()) {
        const QString text = sqlErrorText(db.lastError());
        release();
        fail(kErrOpenFailed, text + named);
    }
    const QVariant handle = db.driver()->handle();
    sqlite3 *h = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        h = *static_cast<sqlite3 *const *>(handle.constData());
    sqliteHandle = h;
    if (!h || !registerTsqlFunctions(h) ||
        sqlite3_create_function_v2(h, "tsql_identity", 0, SQLITE_UTF8, this, &Impl::identityFunction, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
        release();
        fail(kErrOpenFailed, QStringLiteral("Não foi possível preparar a base de dados SQLite") + named);
    }
    // A double-quoted name SQLite cannot find must be an error, never the text of the name.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The first real read also proves the file is a database, not just a file that opened.
    QStringList pragmas;
    if (!readOnly)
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
                    : sqlErrorText(e);
            release();
            fail(kErrOpenFailed, text + named);
        }
    }
    {
        QSqlQuery q(db);
        sqliteUtf8 = q.exec(QStringLiteral("PRAGMA encoding")) && q.next() &&
                     q.value(0).toString().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    }
    readSchemaTypes();
    sqlitePath = path;
    sqliteDev = st.st_dev;
    sqliteIno = st.st_ino;
}

void Connection::Impl::openPostgres(const ConnectionTarget &target)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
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
    if (!db.open()) {
        const QString text = sqlErrorText(db.lastError());
        release();
        fail(kErrOpenFailed, text);
    }
    const QVariant handle = db.driver()->handle();
    // Qt names the type after the struct behind libpq's typedef.
    if (handle.isValid() &&
        (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        pgHandle = *static_cast<PGconn *const *>(handle.constData());
    if (!pgHandle) {
        release();
        fail(kErrOpenFailed, QStringLiteral("Não foi possível preparar a ligação ao PostgreSQL."));
    }
    translator.setDialect(Dialect::postgres());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Dates are read and written as the program writes them; the server clock is ours.
    if (!q.exec(QStringLiteral("SET datestyle = 'ISO, YMD'"))) {
        const QString text = sqlErrorText(q.lastError());
        release();
        fail(kErrOpenFailed, text);
    }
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

void Connection::Impl::executePostgres(const QString &tsql, const TsqlTranslation &t, Recordset::Impl &rs,
                                       qint64 *affected)
{
    if (!t.transaction.isEmpty()) {
        const bool begin = t.transaction == QLatin1String("BEGIN");
        if (begin == inTransaction)
            fail(kErrStatement, begin ? QStringLiteral("Já existe uma transacção em curso nesta ligação.")
                                      : QStringLiteral("Não há nenhuma transacção em curso nesta ligação."));
        if (t.transaction == QLatin1String("COMMIT") && serverAbortedTransaction()) {
            inTransaction = false;
            executeQt(QStringLiteral("ROLLBACK"), rs, nullptr);
            fail(kErrStatement, QStringLiteral("A transacção foi anulada pela base de dados."));
        }
        executeQt(t.text, rs, affected);
        inTransaction = begin;
        return;
    }
    // An insert refused or inserting nothing leaves no key, never the one before it.
    if (t.returnsIdentity || startsWithInsert(t.text))
        identity.reset();
    if (t.returnsIdentity) {
        Recordset::Impl keys;
        executeLibpq(t.text, keys, nullptr);
        for (keys.current = 0; keys.current < keys.rows; ++keys.current)
            identity = keys.cell(0).toLongLong();
        if (affected)
            *affected = keys.rows;
        return;
    }
    executeLibpq(t.text, rs, affected);
    if (rs.open) {
        restoreColumnSpelling(tsql, rs.columns);
        rs.index.clear();
        for (int i = 0; i < rs.columns.size(); ++i) {
            const QString key = rs.columns.at(i).toLower();
            if (!rs.index.contains(key))
                rs.index.insert(key, i);
        }
    }
}

void Connection::Impl::openOdbc(const ConnectionTarget &target)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(target.odbcConnectString);
    db.setConnectOptions(target.odbcConnectOptions);
    if (!db.open()) {
        const QString text = sqlErrorText(db.lastError());
        release();
        fail(kErrOpenFailed, text);
    }
}

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    d->release();
}

QString Connection::connectionString() const
{
    return d->connectionString;
}

void Connection::setConnectionString(const QString &cs)
{
    d->connectionString = cs;
}

void Connection::open(const QString &connectionString)
{
    if (d->open)
        d->fail(kErrAlreadyOpen, QStringLiteral("A operação não é permitida quando o objecto está aberto."));
    d->connectionString = connectionString;
    open();
}

void Connection::open()
{
    if (d->open)
        d->fail(kErrAlreadyOpen, QStringLiteral("A operação não é permitida quando o objecto está aberto."));
    const ConnectionTarget target = parseConnectionString(d->connectionString);
    if (target.kind == ConnectionTarget::Unknown)
        d->fail(kErrProviderNotFound, target.problem.isEmpty()
                                          ? QStringLiteral("O fornecedor não foi encontrado. Pode não estar "
                                                           "instalado correctamente.")
                                          : target.problem);

    static QAtomicInt counter;
    d->name = QStringLiteral("orvane-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    d->sqlite = target.kind == ConnectionTarget::Sqlite;
    d->postgres = target.kind == ConnectionTarget::Postgres;
    d->translator.setDialect(Dialect::sqlite());
    if (d->sqlite)
        d->openSqlite(target);
    else if (d->postgres)
        d->openPostgres(target);
    else
        d->openOdbc(target);
    d->errors.clear();
    d->open = true;
}

Connection::State Connection::state() const
{
    return d->open ? Open : Closed;
}

void Connection::close()
{
    // Closing twice is harmless: callers close "if open" and ignore errors anyway.
    d->release();
}

// Statements go to libpq on the driver's own session: the Qt driver would turn every value
// into a QVariant at once (a date parsed per cell), which made long lists several times
// slower than the server took to send them. Values stay as the server's text until read.
void Connection::Impl::executeLibpq(const QString &text, Recordset::Impl &rs, qint64 *affected)
{
    std::unique_ptr<PGresult, void (*)(PGresult *)> r(PQexec(pgHandle, text.toUtf8().constData()), PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The same text as the Qt driver gave: the server's message and its SQLSTATE.
        const QString state = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
        QString message = QString::fromUtf8(PQerrorMessage(pgHandle));
        if (!state.isEmpty())
            message += QStringLiteral("(%1)").arg(state);
        message = message.trimmed();
        if (message.isEmpty())
            message = QStringLiteral("Erro desconhecido na base de dados.");
        if (serverLinkIsBroken(state, message))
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
        const QString name = QString::fromUtf8(PQfname(r.get(), i));
        rs.columns << name;
        const QString key = name.toLower();
        if (!rs.index.contains(key))
            rs.index.insert(key, i);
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

void Connection::Impl::executeQt(const QString &text, Recordset::Impl &rs, qint64 *affected)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Decimals as numbers, as ADO gives them, rather than as texts.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.exec(text)) {
        const QSqlError e = q.lastError();
        const QString message = sqlErrorText(e);
        q.finish();
        if (isBroken(e))
            failBroken(message);
        fail(kErrStatement, message);
    }
    if (affected)
        *affected = q.isSelect() ? -1 : q.numRowsAffected();
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        for (int i = 0; i < n; ++i) {
            rs.columns << rec.fieldName(i);
            const QString key = rec.fieldName(i).toLower();
            if (!rs.index.contains(key))
                rs.index.insert(key, i);
        }
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                QVariant v = q.value(i);
                if (v.isNull())
                    v = QVariant();
                else if (v.typeId() == QMetaType::QDate)
                    v = QDateTime(v.toDate(), QTime(0, 0));
                else if (v.typeId() == QMetaType::Bool) // a bit column: flags are integers
                    v = QVariant(v.toBool() ? 1 : 0);
                rs.addVariant(std::move(v));
            }
            ++rs.rows;
        }
        // A read that stopped on an error must not pass for a short list.
        if (q.lastError().isValid()) {
            const QSqlError e = q.lastError();
            const QString message = sqlErrorText(e);
            q.finish();
            if (isBroken(e))
                failBroken(message);
            fail(kErrStatement, message);
        }
        rs.open = true;
    }
    q.finish();
}

void Connection::Impl::runSqlite(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(sqliteHandle, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return;
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(sqliteHandle)).trimmed();
    sqlite3_free(message);
    if (sqliteCodeIsBroken(sqlite3_extended_errcode(sqliteHandle)))
        failBroken(text);
    fail(kErrStatement, text);
}

Recordset Connection::execute(const QString &sql, qint64 *recordsAffected)
{
    if (!d->open)
        d->fail(kErrConnectionClosed, kClosedText);
    if (d->sqlite && d->sqliteFileChanged())
        d->failBroken(QStringLiteral("(o ficheiro da base de dados desapareceu ou foi substituído)"));

    auto rs = std::make_shared<Recordset::Impl>();
    if (d->sqlite) {
        TsqlTranslation t;
        try {
            t = d->translator.translateStatement(sql, clock().now());
        } catch (const TsqlRefused &refused) {
            d->fail(kErrStatement, refused.message);
        }
        d->executeSqlite(t, *rs, recordsAffected);
    } else if (d->postgres) {
        TsqlTranslation t;
        try {
            t = d->translator.translateStatement(sql, clock().now(),
                                                 TsqlSession{d->identity, d->inTransaction ? 1 : 0});
        } catch (const TsqlRefused &refused) {
            d->fail(kErrStatement, refused.message);
        }
        d->executePostgres(sql, t, *rs, recordsAffected);
    } else {
        d->executeQt(sql, *rs, recordsAffected);
    }
    rs->cells.shrink_to_fit();
    rs->bytes.shrink_to_fit();
    rs->variants.squeeze();
    return Recordset(rs);
}

void Connection::beginTrans()
{
    if (!d->open)
        d->fail(kErrConnectionClosed, kClosedText);
    if (d->inTransaction)
        d->fail(kErrStatement, QStringLiteral("Já existe uma transacção em curso nesta ligação."));
    if (d->sqlite) {
        if (d->sqliteFileChanged())
            d->failBroken(QStringLiteral("(o ficheiro da base de dados desapareceu ou foi substituído)"));
        d->runSqlite("BEGIN IMMEDIATE");
    } else if (!d->db.transaction()) {
        const QSqlError e = d->db.lastError();
        if (d->isBroken(e))
            d->failBroken(sqlErrorText(e));
        d->fail(kErrStatement, sqlErrorText(e));
    }
    d->inTransaction = true;
}

void Connection::commitTrans()
{
    if (!d->open)
        d->fail(kErrConnectionClosed, kClosedText);
    if (!d->inTransaction)
        d->fail(kErrStatement, QStringLiteral("Não há nenhuma transacção em curso nesta ligação."));
    d->inTransaction = false;
    if (d->sqlite) {
        // SQLite ends a transaction itself on some failures; committing then must fail.
        if (sqlite3_get_autocommit(d->sqliteHandle))
            d->fail(kErrStatement, QStringLiteral("A transacção foi anulada pela base de dados."));
        try {
            d->runSqlite("COMMIT");
        } catch (...) {
            if (d->open && !sqlite3_get_autocommit(d->sqliteHandle))
                sqlite3_exec(d->sqliteHandle, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } else if (d->postgres && d->serverAbortedTransaction()) {
        d->db.rollback();
        d->fail(kErrStatement, QStringLiteral("A transacção foi anulada pela base de dados."));
    } else if (!d->db.commit()) {
        const QSqlError e = d->db.lastError();
        d->db.rollback();
        if (d->isBroken(e))
            d->failBroken(sqlErrorText(e));
        d->fail(kErrStatement, sqlErrorText(e));
    }
}

void Connection::rollbackTrans()
{
    if (!d->open)
        d->fail(kErrConnectionClosed, kClosedText);
    if (!d->inTransaction)
        d->fail(kErrStatement, QStringLiteral("Não há nenhuma transacção em curso nesta ligação."));
    d->inTransaction = false;
    if (d->sqlite) {
        if (!sqlite3_get_autocommit(d->sqliteHandle))
            d->runSqlite("ROLLBACK");
    } else if (!d->db.rollback()) {
        const QSqlError e = d->db.lastError();
        if (d->isBroken(e))
            d->failBroken(sqlErrorText(e));
        d->fail(kErrStatement, sqlErrorText(e));
    }
}

bool Connection::inTransaction() const
{
    return d->open && d->inTransaction;
}

QList<DbError> Connection::errors() const
{
    return d->errors;
}

void Connection::clearErrors()
{
    d->errors.clear();
}

void Connection::setLostHandler(std::function<void()> handler)
{
    d->onLost = std::move(handler);
}

bool Connection::isSqlite() const
{
    return d->sqlite;
}

} // namespace orvane
