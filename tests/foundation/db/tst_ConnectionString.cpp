/*
 * Tests the connection string code: building and parsing round-trips with quoting, strings that
 * must be refused with a problem text, ODBC brace quoting, PostgreSQL targets, and an end-to-end
 * check that a password taken from settings reaches a server's login intact. LoginRecorder is a
 * loopback listener on its own thread; it answers the pre-login, decodes user and password from
 * the login packet under a mutex and counts connections, while the test thread opens a Connection
 * that blocks. kHostileValues supplies values with separators, quotes and braces that break
 * strings joined without quoting.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/db/Connection.h"
#include "foundation/db/ConnectionString.h"
#include "foundation/db/Definitions.h"
#include "foundation/db/Session.h"
#include "foundation/errors/OrvaneError.h"
#include "tests/support/TestEnv.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace orvane;

// Registers ConnectionPairs with the meta-type system so a QTest data column can hold it.
Q_DECLARE_METATYPE(orvane::ConnectionPairs)

namespace {

// A SQL Server stand-in on loopback that answers the pre-login and records the login
// FreeTDS sends, then hangs up. It runs on its own thread because opening a connection
// blocks the test's thread.
class LoginRecorder {
public:
    // The constructor returns only once the thread has published the port: -1 while pending, 0 if
    // listen failed.
    LoginRecorder()
    {
        // port is on the constructor's stack; the thread writes it once before its loop and the
        // constructor waits for that write, so it is not used after the constructor returns.
        std::atomic<int> port{-1};
        m_thread = std::thread([this, &port] {
            QTcpServer server;
            port = server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
            while (!m_stop) {
                // The 50 ms wait makes the loop check m_stop that often, so the destructor's join
                // returns soon after it sets the flag.
                if (!server.waitForNewConnection(50))
                    continue;
                // One client at a time is served to the end on this thread, and the socket is
                // freed when it goes out of scope, which ends the connection.
                std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
                // Counted so a test can show a second recorder was never reached.
                ++m_connections;
                serve(*socket);
            }
        });
        while (port < 0)
            std::this_thread::yield();
        m_port = quint16(port);
    }
    ~LoginRecorder()
    {
        m_stop = true;
        m_thread.join();
    }

    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }
    QString password() const
    {
        std::lock_guard lock(m_mutex);
        return m_password;
    }
    QString user() const
    {
        std::lock_guard lock(m_mutex);
        return m_user;
    }

private:
    // Reads TDS packets until one ends the message: each 8-byte header has the total length
    // big-endian in bytes 2 and 3, and status bit 0x01 marks the last. For example, 0x00 0x1A
    // gives 26, so 18 body bytes follow. An empty result means 5 seconds passed without data.
    static QByteArray readPacket(QTcpSocket &s)
    {
        QByteArray message;
        for (;;) {
            while (s.bytesAvailable() < 8)
                if (!s.waitForReadyRead(5000))
                    return {};
            const QByteArray header = s.read(8);
            const int length = (quint8(header[2]) << 8) | quint8(header[3]);
            while (s.bytesAvailable() < length - 8)
                if (!s.waitForReadyRead(5000))
                    return {};
            message += s.read(length - 8);
            if (header[1] & 0x01) // end of message
                return message;
        }
    }

    // A login text: offset and length (in characters) at pos, UTF-16 from there.
    static QString loginText(const QByteArray &login, int pos, bool scrambled)
    {
        // Offset and character count are little-endian pairs at pos and pos + 2. For example,
        // bytes 5E 00 06 00 give offset 94 and 6 characters, that is 12 bytes of UTF-16.
        const int offset = quint8(login[pos]) | (quint8(login[pos + 1]) << 8);
        const int chars = quint8(login[pos + 2]) | (quint8(login[pos + 3]) << 8);
        QByteArray bytes = login.mid(offset, chars * 2);
        // For the scrambled field, each byte is XORed with 0xA5 and then has its two nibbles
        // swapped.
        if (scrambled) {
            for (char &b : bytes) {
                const quint8 x = quint8(b) ^ 0xA5;
                b = char(quint8((x << 4) | (x >> 4)));
            }
        }
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), chars);
    }

    // Records nothing when either read fails or the login is shorter than 48 bytes, the end of the
    // two descriptors read at 40 and 44.
    void serve(QTcpSocket &s)
    {
        if (readPacket(s).isEmpty())
            return;
        // Pre-login answer: version, and no encryption so the login comes in the clear.
        const QByteArray body = QByteArray::fromHex("000006000b" // VERSION at 11, 6 bytes
                                                    "0100110001" // ENCRYPTION at 17, 1 byte
                                                    "ff"
                                                    "0f0007d00000"
                                                    "02");
        // Header type 0x04 with status 0x01, so this single packet ends the message; the length is
        // 8 plus the 18-byte body, 26, in big-endian.
        QByteArray packet = QByteArray::fromHex("0401") + char(0) + char(8 + body.size()) +
                            QByteArray::fromHex("00000100") + body;
        s.write(packet);
        s.waitForBytesWritten(5000);
        const QByteArray login = readPacket(s);
        if (login.size() < 48)
            return;
        std::lock_guard lock(m_mutex);
        // The user field is read as is; the password field is unscrambled first.
        m_user = loginText(login, 40, false);
        m_password = loginText(login, 44, true);
    }

    std::thread m_thread;
    quint16 m_port = 0;
    // m_stop and m_connections are atomic because both threads touch them; m_user and m_password
    // are guarded by m_mutex instead.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QString m_user;
    QString m_password;
};

// Values that have broken connection strings: separators, quotes, braces, outer blanks.
const QStringList kHostileValues = {
    QStringLiteral("a;b"),
    QStringLiteral("x;Data Source=127.0.0.1,1"),
    QStringLiteral("p=q"),
    QStringLiteral("{braced}"),
    QStringLiteral("}{;}"),
    QStringLiteral("  spaced out  "),
    QStringLiteral("\"quoted\""),
    QStringLiteral("'single'"),
    QStringLiteral("it's \"mixed\"; {all} = of it "),
    QStringLiteral(""),
};

} // namespace

// QtTest runs the private slots in declaration order, each _data slot feeding the slot of the same
// name.
class TestConnectionString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainValuesReadAsBefore();
    void valuesComeBackExactly();
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void odbcQuoting();
    void passwordReachesTheServerWhole_data();
    void passwordReachesTheServerWhole();
    void postgresTargets_data();
    void postgresTargets();
};

void TestConnectionString::plainValuesReadAsBefore()
{
    // Plain values need no quoting, so the built string is the plain key=value list joined with
    // semicolons.
    QCOMPARE(
        buildConnectionString({{"Provider", "SQLOLEDB.1"},
                               {"Persist Security Info", "True"},
                               {"User ID", "sa"},
                               {"Password", "0b7c5a7e-1f2a"},
                               {"Initial Catalog", "Nextrel"},
                               {"Data Source", "srv01"},
                               {"Connect Timeout", "15"}}),
        QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=0b7c5a7e-1f2a;"
                       "Initial Catalog=Nextrel;Data Source=srv01;Connect Timeout=15"));
    // A path containing a semicolon is put in double quotes so it stays one value.
    QCOMPARE(sqliteConnectionString(QStringLiteral("/srv/a;b.db")),
             QStringLiteral("Provider=SQLite;Data Source=\"/srv/a;b.db\""));
}

void TestConnectionString::valuesComeBackExactly()
{
    // Each hostile value must come back from parsing as exactly the pairs that were built, with no
    // problem text.
    for (const QString &value : kHostileValues) {
        const ConnectionPairs pairs{{"Provider", "SQLOLEDB.1"}, {"Password", value}, {"Data Source", "h"}};
        const QString cs = buildConnectionString(pairs);
        QString problem;
        QCOMPARE(parseConnectionPairs(cs, &problem), std::optional<ConnectionPairs>(pairs));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // A SQLite path with a quote and a semicolon survives being built into a string and parsed
    // back.
    const ConnectionTarget file =
        parseConnectionString(sqliteConnectionString(QStringLiteral("/srv/it's;x.db")));
    QCOMPARE(file.kind, ConnectionTarget::Sqlite);
    QCOMPARE(file.sqlitePath, QStringLiteral("/srv/it's;x.db"));
}

void TestConnectionString::refused_data()
{
    QTest::addColumn<QString>("cs");
    // What a value concatenated without quoting turns into: each must fail, never connect elsewhere.
    QTest::newRow("key given twice") << "Provider=SQLOLEDB.1;Password=x;Data Source=evil;Data Source=h";
    QTest::newRow("key given twice in another case") << "Provider=SQLite;Data Source=a.db;data source=b.db";
    QTest::newRow("part without =") << "Provider=SQLOLEDB.1;Password=a;b;Data Source=h";
    QTest::newRow("text after the closing quote") << "Provider=SQLOLEDB.1;Password=\"a\"b;Data Source=h";
    QTest::newRow("unterminated quote") << "Provider=SQLOLEDB.1;Password=\"a;Data Source=h";
    QTest::newRow("empty key") << "Provider=SQLOLEDB.1;=x;Data Source=h";
}

void TestConnectionString::refused()
{
    // Each string must be refused with a problem text, and parseConnectionString must give an
    // Unknown target carrying the same text.
    QFETCH(QString, cs);
    QString problem;
    QCOMPARE(parseConnectionPairs(cs, &problem), std::nullopt);
    QVERIFY(!problem.isEmpty());
    const ConnectionTarget target = parseConnectionString(cs);
    QCOMPARE(target.kind, ConnectionTarget::Unknown);
    QCOMPARE(target.problem, problem);
}

void TestConnectionString::accepted_data()
{
    QTest::addColumn<QString>("cs");
    QTest::addColumn<ConnectionPairs>("pairs");
    // Blanks around keys and values are trimmed and empty parts skipped; inside single quotes a
    // doubled quote stands for one; = and " in an unquoted value stay part of it; an empty string
    // gives no pairs.
    QTest::newRow("trailing ; and blank parts")
        << " Provider = SQLite ;; Data Source = a.db ; "
        << ConnectionPairs{{"Provider", "SQLite"}, {"Data Source", "a.db"}};
    QTest::newRow("single quotes, doubled inside")
        << "Password='it''s';User ID=u" << ConnectionPairs{{"Password", "it's"}, {"User ID", "u"}};
    QTest::newRow("= inside a plain value") << "Password=a=b" << ConnectionPairs{{"Password", "a=b"}};
    QTest::newRow("quote inside a plain value") << "Password=a\"b" << ConnectionPairs{{"Password", "a\"b"}};
    QTest::newRow("empty") << "" << ConnectionPairs{};
}

void TestConnectionString::accepted()
{
    QFETCH(QString, cs);
    QFETCH(ConnectionPairs, pairs);
    QCOMPARE(parseConnectionPairs(cs), std::optional<ConnectionPairs>(pairs));
}

void TestConnectionString::odbcQuoting()
{
    // Values with a brace, a semicolon, a leading blank, or no text at all are wrapped in braces
    // with the inner } kept as is; a value containing "};" cannot be written and gives nullopt.
    QCOMPARE(odbcValue(QStringLiteral("plain")), QStringLiteral("plain"));
    QCOMPARE(odbcValue(QStringLiteral("a}b;c")), QStringLiteral("{a}b;c}"));
    QCOMPARE(odbcValue(QString()), QStringLiteral("{}"));
    QCOMPARE(odbcValue(QStringLiteral(" x")), QStringLiteral("{ x}"));
    QCOMPARE(odbcValue(QStringLiteral("a};b")), std::nullopt);

    // The driver has no way to take "};": refused here, never cut short or read as more attributes.
    const ConnectionTarget target = parseConnectionString(
        buildConnectionString({{"Provider", "SQLOLEDB.1"}, {"Password", "x};UID=sa"}, {"Data Source", "h"}}));
    // Such a value makes the whole target Unknown, and the problem text names the offending key.
    QCOMPARE(target.kind, ConnectionTarget::Unknown);
    QVERIFY2(target.problem.contains(QLatin1String("Password")), qPrintable(target.problem));
}

void TestConnectionString::passwordReachesTheServerWhole_data()
{
    QTest::addColumn<bool>("fromDefinition"); // else the session's own settings under a key name
    QTest::addColumn<bool>("redirect");       // the password names a second server
    QTest::addColumn<QString>("password");
    // For each source of settings, one row whose password names a second server, then one row per
    // hostile value; the empty value is left out.
    for (bool fromDefinition : {true, false}) {
        const char *where = fromDefinition ? "definition" : "session";
        QTest::addRow("%s: names another server", where) << fromDefinition << true << QString();
        for (const QString &value : kHostileValues) {
            if (!value.isEmpty())
                QTest::addRow("%s: %s", where, qPrintable(value)) << fromDefinition << false << value;
        }
    }
}

void TestConnectionString::passwordReachesTheServerWhole()
{
    QFETCH(bool, fromDefinition);
    QFETCH(bool, redirect);
    QFETCH(QString, password);

    test::TestEnv env;
    LoginRecorder server;
    // A second recorder that must receive nothing; the redirect password names its port.
    LoginRecorder elsewhere;
    if (redirect)
        password = QStringLiteral("x;Data Source=127.0.0.1,%1").arg(elsewhere.port());
    const QString dataSource = QStringLiteral("127.0.0.1,%1").arg(server.port());
    // The password is stored enciphered, the form read back from the settings.
    QVERIFY(CreateCipherKey());
    const QString enciphered = EncipherText(password).value();

    Connection cn;
    // The definition path writes the keys under kKeyDatabase and opens the LicServer definition;
    // the recorder hangs up after the login, so the open's outcome is ignored and only what the
    // server received is checked.
    if (fromDefinition) {
        for (const auto &[name, value] :
             {std::pair{"Provider", QStringLiteral("SQLOLEDB.1")}, std::pair{"DataSource", dataSource},
              std::pair{"UserID", QStringLiteral("orvane")}, std::pair{"Password", enciphered}})
            QVERIFY(DefinirValorString(kKeyDatabase, QString::fromLatin1(name), value));
        try {
            cn.open(DefinitionConnectionString(DataDefinition::LicServer));
        } catch (const OrvaneError &) {
        }
    } else {
        // The session path writes the dt-prefixed settings under kKeyVantora plus the session name
        // and opens through OpenConnection with that name.
        const QString key = kKeyVantora + QStringLiteral("Teste");
        for (const auto &[name, value] :
             {std::pair{"dtSecurityInfo", QStringLiteral("True")},
              std::pair{"dtUser", QStringLiteral("orvane")}, std::pair{"dtPassword", enciphered},
              std::pair{"dtInitialCatalog", QStringLiteral("Licserver")},
              std::pair{"dtDataSource", dataSource}})
            QVERIFY(DefinirValorString(key, QString::fromLatin1(name), value));
        QString cs;
        OpenConnection(cn, QStringLiteral("Teste"), cs);
    }

    // No connection reached the second recorder, so the password did not add a Data Source.
    QCOMPARE(elsewhere.connections(), 0);
    // QTRY_COMPARE polls because the recorder thread stores the decoded login after the open call
    // has returned.
    QTRY_COMPARE(server.password(), password);
    QCOMPARE(server.user(), QStringLiteral("orvane"));
}

void TestConnectionString::postgresTargets_data()
{
    QTest::addColumn<QString>("cs");
    // A host of "!" marks a row that must be refused; a port of 0 means Data Source gave none.
    QTest::addColumn<QString>("host"); // "!" when refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("password");
    const QString p = QStringLiteral("Provider=PostgreSQL;Initial Catalog=Licserver;User ID=u;");
    QTest::newRow("host and port") << p + "Data Source=db.example,5433"
                                   << "db.example" << 5433 << "";
    QTest::newRow("socket folder") << p + "Data Source=/run/postgresql"
                                   << "/run/postgresql" << 0 << "";
    // A socket folder keeps its inner space, and a port after the comma is split off.
    QTest::newRow("socket folder and port") << p + "Data Source=/tmp/x y,5499"
                                            << "/tmp/x y" << 5499 << "";
    QTest::newRow("provider in any case") << "provider=postgresql;Initial Catalog=L;Data Source=h"
                                          << "h" << 0 << "";
    // Inside double quotes a doubled double quote stands for one, and ; and ' are kept.
    QTest::newRow("quoted password keeps ; and quotes") << p + "Data Source=h;Password=\"a;b\"\"c'\""
                                                        << "h" << 0 << "a;b\"c'";
    QTest::newRow("port that is no number") << p + "Data Source=h,54x"
                                            << "!" << 0 << "";
    QTest::newRow("port out of range") << p + "Data Source=h,70000"
                                       << "!" << 0 << "";
    QTest::newRow("no catalog") << "Provider=PostgreSQL;Data Source=h"
                                << "!" << 0 << "";
}

void TestConnectionString::postgresTargets()
{
    QFETCH(QString, cs);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, password);
    const ConnectionTarget t = parseConnectionString(cs);
    if (host == QLatin1String("!")) {
        QCOMPARE(t.kind, ConnectionTarget::Unknown);
        QVERIFY(!t.problem.isEmpty());
        return;
    }
    QCOMPARE(t.kind, ConnectionTarget::Postgres);
    QCOMPARE(t.pgHost, host);
    QCOMPARE(t.pgPort, port);
    QCOMPARE(t.pgPassword, password);
    // A connect time-out is set even though no row gives Connect Timeout.
    QVERIFY(t.connectTimeout > 0);
    // Built back by our own builder, the same target comes out.
    const ConnectionTarget again = parseConnectionString(postgresConnectionString(
        t.pgPort ? t.pgHost + QLatin1Char(',') + QString::number(t.pgPort) : t.pgHost, t.pgDatabase, t.pgUser,
        t.pgPassword));
    QCOMPARE(again.pgHost, t.pgHost);
    QCOMPARE(again.pgPassword, t.pgPassword);
}

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_ConnectionString.moc"
