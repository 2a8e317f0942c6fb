#include "foundation/db/Connection.h"

#include "foundation/db/ConnectionString.h"
#include "foundation/db/SqliteFunctions.h"
#include "foundation/db/TsqlTranslator.h"
#include "foundation/errors/OrvaneError.h"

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
#include <sys/stat.h>
#include <unistd.h>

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

bool isIsoDateText(const QString &s)
{
    const qsizetype n = s.size();
    if (n != 10 && n != 19)
        return false;
    static constexpr const char kPattern[] = "dddd-dd-dd dd:dd:dd";
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (kPattern[i] == 'd' ? !c.isDigit() || c.unicode() > '9' : c.unicode() != uchar(kPattern[i]))
            return false;
    }
    return true;
}

QVariant isoTextToDateTime(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString s = v.toString();
    if (!isIsoDateText(s))
        return v;
    const QDateTime dt = s.size() == 10 ? QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0))
                                        : QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? QVariant(dt) : v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Recordset

struct Recordset::Impl {
    QStringList columns;
    QHash<QString, int> index; // lower-case name -> first column with that name
    // Rows are kept flat (row * columns + column) so a long list costs one allocation.
    QList<QVariant> cells;
    qsizetype rows = 0;
    qsizetype current = 0;
    bool open = false;
    bool isoDates = false; // SQLite keeps dates as text

    int columnOf(const QString &name) const { return index.value(name.toLower(), -1); }
    QVariant cell(int column) const
    {
        const QVariant &v = cells.at(current * columns.size() + column);
        return isoDates ? isoTextToDateTime(v) : v;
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
};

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

Recordset Connection::execute(const QString &sql)
{
    if (!d->open)
        d->fail(kErrConnectionClosed, kClosedText);
    if (d->sqlite && d->sqliteFileChanged())
        d->failBroken(QStringLiteral("(o ficheiro da base de dados desapareceu ou foi substituído)"));

    const QString text = d->sqlite ? d->translator.translate(sql) : sql;
    auto rs = std::make_shared<Recordset::Impl>();
    {
        QSqlQuery q(d->db);
        q.setForwardOnly(true);
        if (!q.exec(text)) {
            const QSqlError e = q.lastError();
            const QString message = sqlErrorText(e);
            q.finish();
            const bool broken =
                d->sqlite ? sqliteCodeIsBroken(e.nativeErrorCode().toInt()) : odbcErrorIsBroken(e);
            if (broken)
                d->failBroken(message);
            d->fail(kErrStatement, message);
        }
        if (q.isSelect()) {
            const QSqlRecord rec = q.record();
            const int n = rec.count();
            for (int i = 0; i < n; ++i) {
                rs->columns << rec.fieldName(i);
                const QString key = rec.fieldName(i).toLower();
                if (!rs->index.contains(key))
                    rs->index.insert(key, i);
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
                    rs->cells.append(std::move(v));
                }
                ++rs->rows;
            }
            // A read that stopped on an error must not pass for a short list.
            if (q.lastError().isValid()) {
                const QSqlError e = q.lastError();
                const QString message = sqlErrorText(e);
                q.finish();
                const bool broken =
                    d->sqlite ? sqliteCodeIsBroken(e.nativeErrorCode().toInt()) : odbcErrorIsBroken(e);
                if (broken)
                    d->failBroken(message);
                d->fail(kErrStatement, message);
            }
            rs->open = true;
            rs->isoDates = d->sqlite;
        }
        q.finish();
    }
    rs->cells.squeeze();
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
