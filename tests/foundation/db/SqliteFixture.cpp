/*
 * Builds throwaway SQLite databases for tests and turns query results into comparable strings. The
 * constructor runs a DDL script against test.db inside m_dir through execRaw, which registers the
 * functions from registerTsqlFunctions, runs the script in one transaction and fails the current
 * test on any error. connectionString then hands the same path to the code under test. rowsOf
 * walks a Recordset to its end and renders each row as pipe-joined cells through cellText.
 */
#include "SqliteFixture.h"

#include "foundation/db/SqliteFunctions.h"

#include <QTest>
#include <sqlite3.h>

namespace orvane::test {

// Sets user_version to 2 and creates the tables and one view; every text column uses the CI_AS
// collation.
const char *const kMiniSchema = R"(
PRAGMA user_version = 2;
CREATE TABLE tbUsers (user_id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT COLLATE CI_AS, password TEXT COLLATE CI_AS, nome TEXT COLLATE CI_AS,
                      cliente_main_id INTEGER);
CREATE TABLE tbAssist (assist_id INTEGER PRIMARY KEY AUTOINCREMENT, cliente_main_id INTEGER, descrit TEXT COLLATE CI_AS,
                       tecnico TEXT COLLATE CI_AS, closed INTEGER, software INTEGER, presente INTEGER, terceiros INTEGER,
                       date_reported DATETIME, date_agendado DATETIME, date_for_close DATETIME, date_created DATETIME,
                       duracao INTEGER, activo INTEGER, activo_data_inicio DATETIME, activo_user TEXT COLLATE CI_AS);
CREATE VIEW vwAssist_software AS SELECT tbAssist.*, date_for_close AS data_limite FROM tbAssist;
CREATE TABLE tbAssist_Details (id INTEGER PRIMARY KEY AUTOINCREMENT, assist_id INTEGER, data DATETIME, tecnico TEXT COLLATE CI_AS,
                               duracao INTEGER);
CREATE TABLE tbRDIS_Server (rdis_id INTEGER PRIMARY KEY AUTOINCREMENT, data DATETIME, Call_From TEXT COLLATE CI_AS, recebida INTEGER);
CREATE TABLE tbContactos (contacto_id INTEGER PRIMARY KEY, nome_union TEXT COLLATE CI_AS, chave TEXT COLLATE CI_AS);
CREATE TABLE tbContactos_Telefones (contacto_id INTEGER, telefone TEXT COLLATE CI_AS);
CREATE TABLE tbClients (posto_id INTEGER PRIMARY KEY AUTOINCREMENT, cliente_main_id INTEGER, utilizador_id INTEGER,
                        host TEXT COLLATE CI_AS, ip TEXT COLLATE CI_AS);
CREATE TABLE tbUtilizadores (utilizador_id INTEGER PRIMARY KEY AUTOINCREMENT, cliente_main_id INTEGER,
                             descrit TEXT COLLATE CI_AS);
CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT COLLATE CI_AS, n INTEGER, r REAL);
CREATE TABLE dated (id INTEGER PRIMARY KEY, body TEXT COLLATE CI_AS, n INTEGER, r REAL, d DATETIME);
)";

// Opens or creates the file at path, so each call can add to the same database.
void execRaw(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char *err = nullptr;
    // Registration and the script are skipped when the open failed, but the handle is still closed
    // below.
    if (rc == SQLITE_OK)
        registerTsqlFunctions(db);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, ("BEGIN;" + sql + "\n;COMMIT;").toUtf8().constData(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases the buffer.
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    // QTest::qFail only records the failure; control still returns to the caller.
    if (rc != SQLITE_OK || !message.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("fixture SQL failed: ") + message), __FILE__, __LINE__);
}

// m_path is built from m_dir in the initializer list, so m_dir must be declared before m_path to
// be constructed first.
SqliteFixture::SqliteFixture(const QString &ddl) : m_path(m_dir.filePath(QStringLiteral("test.db")))
{
    execRaw(m_path, ddl);
}

QString SqliteFixture::connectionString() const
{
    return QStringLiteral("Provider=SQLite;Data Source=") + m_path;
}

// Null becomes "NULL" and date-times use a fixed format, so expected rows do not depend on the
// locale.
QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

// Takes the Recordset by value and advances it to eof; the column count is read once and each row
// becomes cells joined by '|'.
QStringList rowsOf(Recordset rs)
{
    QStringList rows;
    const int n = int(rs.columns().size());
    while (!rs.eof()) {
        QStringList cells;
        for (int i = 0; i < n; ++i)
            cells << cellText(rs.value(i));
        rows << cells.join(QLatin1Char('|'));
        rs.moveNext();
    }
    return rows;
}

} // namespace orvane::test
