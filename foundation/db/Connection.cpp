#include "foundation/db/Connection.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/DigitText.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/db/TsqlTranslator.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>
#include <fcntl.h>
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Recordset

struct Recordset::Impl {
    QStringList columns;
    QHash<QString, int> index; // lower-case name -> first column with that name

    // Rows are kept flat (row * columns + column) in small cells; texts and blobs sit in one
    // byte buffer. A long list then costs a few allocations instead of one per value, and a
    // value becomes a QVariant only when it is read.
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob, Variant };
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
    bool isoDates = false; // SQLite keeps dates as text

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
    QVariant textValue(const QString &s) const
    {
        if (!isoDates || (s.size() != 10 && s.size() != 19) || s.at(4) != u'-')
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
                               : textValue(QString::fromUtf8(bytes.data() + c.at, c.size));
        case Kind::Blob:
            return QVariant(QByteArray(bytes.data() + c.at, c.size));
        case Kind::Variant: {
            const QVariant &v = variants.at(c.at);
            return v.typeId() == QMetaType::QString ? textValue(v.toString()) : v;
        }
        }
        return QVariant();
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
    bool open = false;
    QList<DbError> errors;
    TsqlTranslator translator;
    // The SQLite file as it was when opened: a deleted or replaced file is a broken link.
    QString sqlitePath;
    dev_t sqliteDev = 0;
    ino_t sqliteIno = 0;
    sqlite3 *sqliteHandle = nullptr; // owned by db
    bool sqliteUtf8 = false;         // the file keeps its texts as UTF-8

    [[noreturn]] void fail(int number, const QString &description)
    {
        errors = {DbError{number, description}};
        throw OrvaneError(number, description);
    }

    void release()
    {
        open = false;
        if (name.isEmpty())
            return;
        if (db.isValid())
            db.close();
        sqliteHandle = nullptr;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }

    [[noreturn]] void failBroken(const QString &detail)
    {
        release();
        fail(kErrConnectionClosed, detail.isEmpty() ? kClosedText : kClosedText + QLatin1Char(' ') + detail);
    }

    // Checked before every statement: SQLite keeps using a deleted or overwritten file
    // through its open descriptor and cached pages, and would report success.
    bool sqliteFileChanged() const
    {
        const QByteArray native = QFile::encodeName(sqlitePath);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 || st.st_dev != sqliteDev || st.st_ino != sqliteIno)
            return true;
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return true;
        char header[16] = {};
        const ssize_t n = ::read(fd, header, sizeof header);
        ::close(fd);
        return n != ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0;
    }

    void openSqlite(const ConnectionTarget &target);
    void openOdbc(const ConnectionTarget &target);
    QSqlError runPragma(const QString &sql);
    bool executeSqlite(const QString &text, Recordset::Impl &rs);
    void executeQt(const QString &text, Recordset::Impl &rs);
};

// The statement straight on SQLite's handle: going through QtSql cost more than SQLite
// itself on long lists. Values and column names come out as the Qt driver gives them.
// Returns false, having done nothing, for what only the Qt driver words the way callers
// know (several statements, an empty one).
bool Connection::Impl::executeSqlite(const QString &text, Recordset::Impl &rs)
{
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    const int prepared =
        sqlite3_prepare16_v2(sqliteHandle, text.utf16(), int(text.size() * sizeof(QChar)), &stmt, &tail);
    const auto failWith = [&](int code) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(sqliteHandle)).trimmed();
        sqlite3_finalize(stmt);
        if (sqliteCodeIsBroken(code))
            failBroken(message);
        fail(kErrStatement,
             message.isEmpty() ? QStringLiteral("Erro desconhecido na base de dados.") : message);
    };
    if (prepared != SQLITE_OK)
        failWith(sqlite3_extended_errcode(sqliteHandle));
    if (!stmt)
        return false;
    if (tail) {
        const auto *rest = static_cast<const QChar *>(tail);
        const auto *end = reinterpret_cast<const QChar *>(text.utf16()) + text.size();
        if (!QStringView(rest, end).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            return false;
        }
    }
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        QString name = QString(static_cast<const QChar *>(sqlite3_column_name16(stmt, i))).remove(u'"');
        const QString key = name.toLower();
        if (!rs.index.contains(key))
            rs.index.insert(key, i);
        rs.columns << std::move(name);
    }
    using Cell = Recordset::Impl::Cell;
    using Kind = Recordset::Impl::Kind;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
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
    sqlite3_finalize(stmt);
    if (n > 0) {
        rs.open = true;
        rs.isoDates = true;
    }
    return true;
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
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(sqliteUri(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString text = sqlErrorText(db.lastError());
        release();
        fail(kErrOpenFailed, text + QStringLiteral(" (") + path + QLatin1Char(')'));
    }
    const QVariant handle = db.driver()->handle();
    sqlite3 *h = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        h = *static_cast<sqlite3 *const *>(handle.constData());
    sqliteHandle = h;
    if (!h || !registerTsqlFunctions(h)) {
        release();
        fail(kErrOpenFailed,
             QStringLiteral("Não foi possível preparar a base de dados SQLite (") + path + QLatin1Char(')'));
    }
    // The first real read also proves the file is a database, not just a file that opened.
    for (const QString &pragma :
         {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA foreign_keys=ON"),
          QStringLiteral("PRAGMA busy_timeout=5000")}) {
        const QSqlError e = runPragma(pragma);
        if (e.isValid()) {
            const QString text = sqlErrorText(e);
            release();
            fail(kErrOpenFailed, text + QStringLiteral(" (") + path + QLatin1Char(')'));
        }
    }
    {
        QSqlQuery q(db);
        sqliteUtf8 = q.exec(QStringLiteral("PRAGMA encoding")) && q.next() &&
                     q.value(0).toString().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        release();
        fail(kErrOpenFailed, QStringLiteral("unable to open database file (") + path + QLatin1Char(')'));
    }
    sqlitePath = path;
    sqliteDev = st.st_dev;
    sqliteIno = st.st_ino;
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
    if (d->sqlite)
        d->openSqlite(target);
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

void Connection::Impl::executeQt(const QString &text, Recordset::Impl &rs)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(text)) {
        const QSqlError e = q.lastError();
        const QString message = sqlErrorText(e);
        q.finish();
        const bool broken = sqlite ? sqliteCodeIsBroken(e.nativeErrorCode().toInt()) : odbcErrorIsBroken(e);
        if (broken)
            failBroken(message);
        fail(kErrStatement, message);
    }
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
            const bool broken =
                sqlite ? sqliteCodeIsBroken(e.nativeErrorCode().toInt()) : odbcErrorIsBroken(e);
            if (broken)
                failBroken(message);
            fail(kErrStatement, message);
        }
        rs.open = true;
        rs.isoDates = sqlite;
    }
    q.finish();
}

Recordset Connection::execute(const QString &sql)
{
    if (!d->open)
        d->fail(kErrConnectionClosed, kClosedText);
    if (d->sqlite && d->sqliteFileChanged())
        d->failBroken(QStringLiteral("(o ficheiro da base de dados desapareceu ou foi substituído)"));

    auto rs = std::make_shared<Recordset::Impl>();
    if (d->sqlite) {
        const QString text = d->translator.translate(sql, clock().now());
        if (!d->executeSqlite(text, *rs))
            d->executeQt(text, *rs);
    } else {
        d->executeQt(sql, *rs);
    }
    rs->cells.shrink_to_fit();
    rs->bytes.shrink_to_fit();
    rs->variants.squeeze();
    return Recordset(rs);
}

QList<DbError> Connection::errors() const
{
    return d->errors;
}

void Connection::clearErrors()
{
    d->errors.clear();
}

bool Connection::isSqlite() const
{
    return d->sqlite;
}

} // namespace orvane
