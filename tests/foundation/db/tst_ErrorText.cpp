// A secret written in a failing statement must not leave in the error: not in the text the
// user reads, not in the line logged when no reporter takes it, not in the report itself.
#include "SqliteFixture.h"

#include "foundation/db/Connection.h"
#include "foundation/db/DbErrorText.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/errors/ReporterClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The literal every case writes into its statement; each place checked must lack it, and also its
// first five characters, in any letter case.
const QString kSecret = QStringLiteral("Sup3rSecret!");

// What the process writes on its standard error while body runs.
QString stderrOf(const std::function<void()> &body)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stderr.txt"));
    // Flushing before the swap keeps text already buffered out of the file, and flushing after
    // body pushes what body wrote into the file before descriptor 2 is pointed back.
    std::fflush(stderr);
    // The duplicate keeps the real standard error open so dup2 can restore it after body; closing
    // it afterwards drops the extra descriptor.
    const int saved = ::dup(STDERR_FILENO);
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    ::dup2(::fileno(file), STDERR_FILENO);
    body();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The stream is closed before QFile reopens the same path, and dir lives until return, so the
    // file still exists while it is read.
    std::fclose(file);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Qt Test calls the private slots in declaration order, and each _data slot fills the table that
// its namesake then runs once per row.
class TestErrorText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void secretStaysOut_data();
    void secretStaysOut();
    void textsWeCannotProvokeHere_data();
    void textsWeCannotProvokeHere();
};

void TestErrorText::initTestCase()
{
    // No bus: a report nobody takes is logged on standard error, which is the log we read.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-bus");
}

// Builds one row per backend and case, carrying the pattern that backend's error must still match.
void TestErrorText::secretStaysOut_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("kept"); // what must still tell the user what went wrong

    struct Case {
        const char *name;
        const char *sql;
        const char *keptSqlite;
        const char *keptServer;
    };
    // The kept text is a regular expression: "(?s)" lets "." cross line breaks, so the server's
    // five-character state code may sit on a later line than the message, and "onversion" matches
    // both "Conversion" and "conversion".
    const Case cases[] = {
        {"unknown column beside the literal",
         "UPDATE tbUsers SET password = 'Sup3rSecret!' WHERE nosuchcol = 1", "nosuchcol",
         "(?s)nosuchcol.*42703"},
        {"duplicate key holding the literal",
         "INSERT INTO tbUsers (username, password) VALUES ('Sup3rSecret!', 'x')", "UNIQUE",
         "(?s)duplicate key.*23505"},
        {"syntax error at the literal",
         "UPDATE tbUsers SET password = 'Sup3rSecret!' 'Sup3rSecret!' WHERE user_id = 1", "syntax",
         "(?s)syntax.*42601"},
        {"literal that is no number",
         "SELECT user_id FROM tbUsers WHERE user_id = CAST('Sup3rSecret!' AS int)", "onversion", "onversion"},
        // The server quotes the value a column's type refuses; the embedded file does not refuse it yet.
        {"literal in a number column",
         "UPDATE tbUsers SET cliente_main_id = 'Sup3rSecret!' WHERE user_id = 1", nullptr,
         "(?s)invalid input syntax.*22P02"},
        {"unclosed literal", "UPDATE tbUsers SET password = 'Sup3rSecret! WHERE user_id = 1", "Unclosed",
         "Unclosed"},
    };
    for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
        for (const Case &c : cases) {
            // A case with no SQLite pattern runs only on the server, so the six cases give five
            // SQLite rows and six PostgreSQL rows.
            if (backend == Backend::Sqlite && !c.keptSqlite)
                continue;
            QTest::addRow("%s: %s", qPrintable(backendName(backend)), c.name)
                << int(backend) << QString::fromUtf8(c.sql)
                << QString::fromUtf8(backend == Backend::Sqlite ? c.keptSqlite : c.keptServer);
        }
    }
}

void TestErrorText::secretStaysOut()
{
    QFETCH(int, backend);
    QFETCH(QString, sql);
    QFETCH(QString, kept);
    // PostgreSQL rows end here, without any check, when requireOrSkip returns false.
    if (Backend(backend) == Backend::Postgres && !PgTestServer::requireOrSkip())
        return;
    // The seed row stores the secret as a username, so once the unique index below exists the
    // duplicate-key case fails on that very value.
    MiniDatabase db(Backend(backend), QStringLiteral("INSERT INTO tbUsers (username, password) "
                                                     "VALUES ('Sup3rSecret!', 'Sup3rSecret!');"));
    Connection cn;
    cn.open(db.connectionString());
    cn.execute(QStringLiteral("CREATE UNIQUE INDEX ix_tbUsers_username ON tbUsers (username)"));

    QStringList report;
    // The sink keeps only the last argument list it is handed, and report outlives the sink
    // because the sink is cleared below.
    ReporterClient::setSink([&](const QStringList &args) { report = args; });
    const Procedure procedure{QStringLiteral("modErrorText"), QStringLiteral("Save"), ReportRule::Plain,
                              ReportText::NumberAndDescription};
    int number = 0;
    QString shown;
    // The catch copies the number and text and rethrows, so guarded still sees the failure; number
    // stays 0 if execute did not throw.
    guarded(procedure, [&] {
        try {
            cn.execute(sql);
        } catch (const OrvaneError &e) {
            number = e.number();
            shown = e.description();
            throw;
        }
    });
    // With the sink cleared, the handleFailure call below has no reporter to take the error, and
    // that is the text stderrOf captures.
    ReporterClient::setSink({});
    QVERIFY2(number != 0, "the statement did not fail");
    QCOMPARE(report.size(), 5);
    QVERIFY(!cn.errors().isEmpty());
    const QString logged = stderrOf(
        [&] { handleFailure(procedure, cn.errors().first().number, cn.errors().first().description); });
    QVERIFY2(logged.contains(QLatin1String("modErrorText.Save")), qPrintable(logged));

    // Four places are checked: the exception's description, the connection's first recorded error,
    // the last report argument and the logged line.
    const QStringList places = {shown, cn.errors().first().description, report.last(), logged};
    for (const QString &text : places) {
        QVERIFY2(!text.contains(kSecret, Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("Sup3r"), Qt::CaseInsensitive), qPrintable(text));
        // Each place must still match kept, so removing the secret did not remove the words that
        // name the fault.
        QVERIFY2(text.contains(QRegularExpression(kept)), qPrintable(text));
    }
    // The link is still usable after a refused statement.
    QCOMPARE(cn.state(), Connection::Open);
}

// Texts of SQL Server (no server here) and forms the tests above do not reach.
void TestErrorText::textsWeCannotProvokeHere_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("cleaned");

    // Rows feed cleanDbErrorText directly; quoted values become "...", while quoted names such as
    // "nosuchcol" and "FROM" stay as they are.
    const QString tds = QStringLiteral("[FreeTDS][SQL Server]");
    QTest::newRow("server: unclosed literal")
        << tds + "Unclosed quotation mark after the character string 'Sup3rSecret! WHERE id = 1'."
        << "" << tds + "Unclosed quotation mark after the character string '...'.";
    QTest::newRow("server: conversion")
        << tds + "Conversion failed when converting the varchar value 'Sup3rSecret!' to data type int."
        << "" << tds + "Conversion failed when converting the varchar value '...' to data type int.";
    QTest::newRow("server: duplicate key")
        << tds + "Violation of UNIQUE KEY constraint 'UQ_login'. Cannot insert duplicate key in object "
                 "'dbo.tbUsers'. The duplicate key value is (Sup3rSecret!)."
        << ""
        << tds + "Violation of UNIQUE KEY constraint 'UQ_login'. Cannot insert duplicate key in object "
                 "'dbo.tbUsers'. The duplicate key value is (...).";
    // The CONTEXT and function lines after the first line go entirely, leaving only the first
    // line.
    QTest::newRow("postgresql: statement of a function")
        << "ERROR:  division by zero\nCONTEXT:  SQL statement \"UPDATE t SET p = 'Sup3rSecret!' / 0\"\n"
           "PL/pgSQL function f() line 3 at SQL statement\n"
        << "22012"
        << "ERROR:  division by zero";
    // A plain number in quotes is replaced too, so the rule does not depend on the value looking
    // secret.
    QTest::newRow("postgresql: value out of range")
        << "ERROR:  value \"99999999999\" is out of range for type integer"
        << "22003"
        << "ERROR:  value \"...\" is out of range for type integer";
    // With no closing quote, everything after the opening one is cut, including the closing double
    // quote of the message.
    QTest::newRow("sqlite: literal left open") << "unrecognized token: \"'Sup3rSecret! WHERE user_id = 1\""
                                               << ""
                                               << "unrecognized token: \"'...";
    // The doubled quote does not end the literal, so the whole 'It''s ...' is replaced by a single
    // '...'.
    QTest::newRow("literal with a doubled quote") << "near \"'It''s Sup3rSecret!'\": syntax error"
                                                  << ""
                                                  << "near \"'...'\": syntax error";
    QTest::newRow("names stay") << "ERROR:  column \"nosuchcol\" does not exist"
                                << "42703"
                                << "ERROR:  column \"nosuchcol\" does not exist";
    QTest::newRow("keyword stays") << "near \"FROM\": syntax error"
                                   << ""
                                   << "near \"FROM\": syntax error";
}

void TestErrorText::textsWeCannotProvokeHere()
{
    QFETCH(QString, text);
    QFETCH(QString, state);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanDbErrorText(text, state), cleaned);
}

QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_ErrorText.moc"
