#include "tests/support/TestDatabase.h"

#include "foundation/db/Definitions.h"
#include "foundation/db/SqliteFunctions.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace orvane::test {

namespace {

[[noreturn]] void fail(const QString &what)
{
    qCritical("TestDatabase: %s", qPrintable(what));
    throw std::runtime_error(what.toStdString());
}

QString readSchema(const QString &name)
{
    QFile file(TestDatabase::schemaFile(name));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1 (is ORVANE_SOURCE_DIR set?)").arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

void removeDatabase(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void build(const QString &file, const QString &schema, const QString &extra)
{
    removeDatabase(file);
    TestDatabase::exec(file, schema);
    if (!extra.isEmpty())
        TestDatabase::exec(file, extra);
}

} // namespace

TestDatabase::TestDatabase(TestEnv &env, const QString &licSql, const QString &mainSql)
{
    Q_UNUSED(env); // its variables are what EmbeddedDatabaseFolder() reads
    m_folder = EmbeddedDatabaseFolder();
    create(m_folder, licSql, mainSql);
}

void TestDatabase::create(const QString &folder, const QString &licSql, const QString &mainSql)
{
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create %1").arg(folder));
    build(licFile(folder), readSchema(QStringLiteral("licserver.sql")), licSql);
    build(mainFile(folder), readSchema(QStringLiteral("nextrel.sql")), mainSql);
}

QString TestDatabase::licFile(const QString &folder)
{
    return folder + QStringLiteral("/Licserver.db");
}

QString TestDatabase::mainFile(const QString &folder)
{
    return folder + QStringLiteral("/Nextrel.db");
}

QString TestDatabase::licString(const QString &folder)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + licFile(folder);
}

QString TestDatabase::mainString(const QString &folder)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + mainFile(folder);
}

QString TestDatabase::schemaFile(const QString &name)
{
    return TestEnv::sourcePath(QStringLiteral("db/sqlite/") + name);
}

void TestDatabase::exec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        fail(QStringLiteral("cannot open %1: %2").arg(file, message));
    }
    registerTsqlFunctions(db);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("%1: %2").arg(file, message));
}

} // namespace orvane::test
