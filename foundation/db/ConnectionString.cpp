/*
 * Turns the ADO-form "Key=Value;..." text into pairs and back, and then into the settings each
 * back end needs. buildConnectionString writes pairs and quotes only the values that ADO would
 * misread; parseConnectionPairs reads them back and rejects malformed parts and repeated keys.
 * parseConnectionString parses the pairs, finds the Provider value in kProviders and hands the
 * pairs to that entry's reader, which fills a ConnectionTarget. A reader that fails sets problem
 * and returns before setting kind, so kind stays Unknown. SQL Server values go through odbcValue
 * for the FreeTDS brace rules, and freeTdsDriver picks the driver's registered name or its library
 * path.
 */
#include "foundation/db/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace orvane {

namespace {

// Seconds used when "Connect Timeout" is absent or unreadable. SQL Server also falls back on a
// negative value and PostgreSQL on a value that is not positive.
constexpr int kDefaultConnectTimeout = 15;
// ADO's default command time-out: FreeTDS has none of its own, so a dead server would hang.
constexpr int kQueryTimeout = 30;

// Both the builders and the look-ups use these keys; connectionValue matches them in any letter
// case.
const QString kProvider = QStringLiteral("Provider");
const QString kDataSource = QStringLiteral("Data Source");

// Blanks around a plain value are not part of it: the same test where values are read
// and where they are written, so a value the builder leaves plain never loses a character.
bool isSpace(QChar c)
{
    return c.isSpace();
}

// ADO reads a value plainly unless it starts with a quote; a plain value ends at ";" and
// loses its outer blanks.
bool needsAdoQuotes(const QString &v)
{
    // An empty value is written bare, as "Key=", and the plain branch of the parser reads that
    // back as an empty value.
    if (v.isEmpty())
        return false;
    // For example, " a" needs quotes because a plain read would trim it to "a". "x;y" would be
    // split at the ";", and "'a" would be read as the start of a quoted value.
    return v.contains(QLatin1Char(';')) || v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'') ||
           isSpace(v.front()) || isSpace(v.back());
}

// A null problem means the caller does not want the reason, so the text is dropped.
void say(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
}

void readSqlite(const ConnectionPairs &pairs, ConnectionTarget &target)
{
    const QString source = connectionValue(pairs, kDataSource);
    if (source.isEmpty()) {
        target.problem =
            QStringLiteral("A cadeia de ligação não indica o ficheiro da base de dados (Data Source).");
        return;
    }
    target.kind = ConnectionTarget::Sqlite;
    // A relative path is made absolute against the current directory at parse time, so a later
    // change of directory does not move the target.
    target.sqlitePath = QFileInfo(source).absoluteFilePath();
}

void readSqlServer(const ConnectionPairs &pairs, ConnectionTarget &target)
{
    // "host", "host,port", "host\instance", optionally prefixed "tcp:".
    QString host = connectionValue(pairs, kDataSource);
    // The prefix is matched in any case; 4 is the length of "tcp:".
    if (host.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        host = host.mid(4);
    QString port = QStringLiteral("1433");
    // For example, "srv, 1500" gives host "srv" and port "1500". Without a comma the port stays at
    // 1433.
    const qsizetype comma = host.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    // A host with a backslash gets no PORT attribute, so a port written after a comma is not sent.
    const bool named = host.contains(QLatin1Char('\\'));

    bool ok = false;
    // "abc" or "-1" fall back to 15 seconds, while "0" is kept as it is.
    int timeout = connectionValue(pairs, QStringLiteral("Connect Timeout")).toInt(&ok);
    if (!ok || timeout < 0)
        timeout = kDefaultConnectTimeout;

    struct Attribute {
        const char *odbcName;
        QString value;
        const char *adoName; // for the error text
    };
    // UID and PWD are always added, even when empty. odbcValue then writes an empty value as "{}".
    QList<Attribute> attributes{{"SERVER", host, "Data Source"}};
    if (!named)
        attributes.append({"PORT", port, "Data Source"});
    const QString catalog = connectionValue(pairs, QStringLiteral("Initial Catalog"));
    if (!catalog.isEmpty())
        attributes.append({"DATABASE", catalog, "Initial Catalog"});
    attributes.append({"UID", connectionValue(pairs, QStringLiteral("User ID")), "User ID"});
    attributes.append({"PWD", connectionValue(pairs, QStringLiteral("Password")), "Password"});

    // The driver goes in unchanged, not through odbcValue; the registered name "{FreeTDS}" already
    // carries its braces.
    QStringList parts{QStringLiteral("DRIVER=") + freeTdsDriver()};
    for (const Attribute &a : std::as_const(attributes)) {
        const std::optional<QString> quoted = odbcValue(a.value);
        // One value holding "};" fails the whole target, and the message names the key as ADO
        // spells it.
        if (!quoted) {
            target.problem =
                QStringLiteral("O valor de \"%1\" contém \"};\", que o controlador do SQL Server não aceita.")
                    .arg(QLatin1String(a.adoName));
            return;
        }
        parts << QLatin1String(a.odbcName) + QLatin1Char('=') + *quoted;
    }
    // Plain values last: FreeTDS keeps the closing brace of a braced value at the very end.
    parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    target.kind = ConnectionTarget::SqlServer;
    // For example:
    // "DRIVER={FreeTDS};SERVER=srv;PORT=1433;UID=sa;PWD={p;w};TDS_Version=7.4;ClientCharset=UTF-8".
    target.odbcConnectString = parts.join(QLatin1Char(';'));
    // The login time-out comes from the connection string, while the statement time-out is always
    // kQueryTimeout.
    target.odbcConnectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                                    .arg(timeout)
                                    .arg(kQueryTimeout);
}

void readPostgres(const ConnectionPairs &pairs, ConnectionTarget &target)
{
    // "host", "host,port" or a Unix socket folder ("/run/postgresql", "/tmp/x,5433").
    QString host = connectionValue(pairs, kDataSource).trimmed();
    int port = 0;
    // Only the last comma splits off a port, so "/tmp/x,5433" gives host "/tmp/x" and port 5433.
    // Without a comma the port stays 0.
    const qsizetype comma = host.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        port = host.mid(comma + 1).trimmed().toInt(&ok);
        // Accepts ports 1 to 65535 only.
        if (!ok || port <= 0 || port > 65535) {
            target.problem = QStringLiteral("A porta do servidor em \"Data Source\" não é válida: \"%1\".")
                                 .arg(host.mid(comma + 1).trimmed());
            return;
        }
        host = host.left(comma).trimmed();
    }
    const QString catalog = connectionValue(pairs, QStringLiteral("Initial Catalog"));
    // Here the database is required, whereas the SQL Server reader simply leaves DATABASE out when
    // it is empty.
    if (catalog.isEmpty()) {
        target.problem = QStringLiteral("A cadeia de ligação não indica a base de dados (Initial Catalog).");
        return;
    }
    bool ok = false;
    const int timeout = connectionValue(pairs, QStringLiteral("Connect Timeout")).toInt(&ok);
    // libpq waits forever for 0; a dead server must never hang a workstation.
    target.connectTimeout = ok && timeout > 0 ? timeout : kDefaultConnectTimeout;
    target.kind = ConnectionTarget::Postgres;
    target.pgHost = host;
    target.pgPort = port;
    target.pgDatabase = catalog;
    target.pgUser = connectionValue(pairs, QStringLiteral("User ID"));
    target.pgPassword = connectionValue(pairs, QStringLiteral("Password"));
}

struct Provider {
    const char *name;
    bool prefix; // the name also matches as the start of a longer one ("SQLOLEDB.1")
    void (*read)(const ConnectionPairs &, ConnectionTarget &);
};

// The prefix entries accept versioned names such as "SQLOLEDB.1"; "SQLite" and "PostgreSQL" must
// match whole, in any case.
constexpr Provider kProviders[] = {
    {"SQLite", false, readSqlite},       {"SQLOLEDB", true, readSqlServer},
    {"SQLNCLI", true, readSqlServer},    {"MSOLEDBSQL", true, readSqlServer},
    {"PostgreSQL", false, readPostgres},
};

// A missing Provider gives an empty name, which neither an exact compare nor a non-empty prefix
// matches, so the result is nullptr.
const Provider *providerNamed(const QString &name)
{
    for (const Provider &p : kProviders) {
        const QLatin1String known(p.name);
        if (p.prefix ? name.startsWith(known, Qt::CaseInsensitive)
                     : name.compare(known, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

} // namespace

QString buildConnectionString(const ConnectionPairs &pairs)
{
    QString cs;
    for (const ConnectionPair &pair : pairs) {
        // The check runs only in debug builds, where Q_ASSERT is active.
        Q_ASSERT(!pair.key.contains(QLatin1Char('=')) && !pair.key.contains(QLatin1Char(';')));
        if (!cs.isEmpty())
            cs += QLatin1Char(';');
        cs += pair.key + QLatin1Char('=');
        if (needsAdoQuotes(pair.value)) {
            QString quoted = pair.value;
            // A quote inside the value is doubled. For example, "a;b with a leading quote becomes
            // """a;b", which the parser reads back as the original value.
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            cs += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            cs += pair.value;
        }
    }
    return cs;
}

std::optional<ConnectionPairs> parseConnectionPairs(const QString &cs, QString *problem)
{
    ConnectionPairs pairs;
    const qsizetype n = cs.size();
    qsizetype i = 0;
    while (i < n) {
        // A blank part (";;" or the ";" at the end) carries nothing.
        while (i < n && isSpace(cs.at(i)))
            ++i;
        if (i < n && cs.at(i) == QLatin1Char(';')) {
            ++i;
            continue;
        }
        // Reached when only blanks were left after the last ";".
        if (i == n)
            break;
        const qsizetype eq = cs.indexOf(QLatin1Char('='), i);
        const qsizetype semi = cs.indexOf(QLatin1Char(';'), i);
        // For example, in "abc;Key=v" the ";" comes before the "=", so "abc" is reported as a part
        // without "=".
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            say(problem, QStringLiteral("A cadeia de ligação tem uma parte sem \"=\": \"%1\".")
                             .arg(cs.mid(i, semi < 0 ? -1 : semi - i).trimmed()));
            return std::nullopt;
        }
        // The key is trimmed but keeps its letter case.
        const QString key = cs.mid(i, eq - i).trimmed();
        if (key.isEmpty()) {
            say(problem, QStringLiteral("A cadeia de ligação tem um valor sem nome."));
            return std::nullopt;
        }
        qsizetype j = eq + 1;
        while (j < n && isSpace(cs.at(j)))
            ++j;
        QString value;
        // Either quote character opens a value, and only the same character closes it. A doubled
        // quote inside stands for one quote.
        if (j < n && (cs.at(j) == QLatin1Char('"') || cs.at(j) == QLatin1Char('\''))) {
            const QChar quote = cs.at(j++);
            bool closed = false;
            while (j < n) {
                if (cs.at(j) == quote) {
                    if (j + 1 < n && cs.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                value += cs.at(j++);
            }
            while (j < n && isSpace(cs.at(j)))
                ++j;
            // After the closing quote only blanks may come before ";" or the end. Password="a"b is
            // rejected rather than letting b pass as part of the key-value structure.
            if (!closed || (j < n && cs.at(j) != QLatin1Char(';'))) {
                say(problem,
                    QStringLiteral("O valor de \"%1\" na cadeia de ligação está mal delimitado.").arg(key));
                return std::nullopt;
            }
        } else {
            const qsizetype end = cs.indexOf(QLatin1Char(';'), j);
            // A plain value runs to the next ";" and is trimmed on both ends, so it can never
            // contain ";".
            value = cs.mid(j, end < 0 ? -1 : end - j).trimmed();
            j = end < 0 ? n : end;
        }
        // Steps past the ";" that ended this part.
        i = j < n ? j + 1 : n;
        // Earlier keys are compared case-insensitively, so "user id" after "User ID" is rejected.
        for (const ConnectionPair &seen : std::as_const(pairs)) {
            if (seen.key.compare(key, Qt::CaseInsensitive) == 0) {
                say(problem, QStringLiteral("A cadeia de ligação indica \"%1\" mais de uma vez.").arg(key));
                return std::nullopt;
            }
        }
        pairs.append({key, value});
    }
    return pairs;
}

// Returns an empty string both for a missing key and for one whose value is empty.
QString connectionValue(const ConnectionPairs &pairs, const QString &key)
{
    for (const ConnectionPair &pair : pairs) {
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0)
            return pair.value;
    }
    return QString();
}

QString sqliteConnectionString(const QString &file)
{
    return buildConnectionString({{kProvider, QStringLiteral("SQLite")}, {kDataSource, file}});
}

QString postgresConnectionString(const QString &server, const QString &database, const QString &user,
                                 const QString &password)
{
    ConnectionPairs pairs{{kProvider, QStringLiteral("PostgreSQL")},
                          {kDataSource, server},
                          {QStringLiteral("Initial Catalog"), database},
                          {QStringLiteral("User ID"), user}};
    // With no password the pair is left out, and readPostgres then reads it as an empty string.
    if (!password.isEmpty())
        pairs.append({QStringLiteral("Password"), password});
    return buildConnectionString(pairs);
}

std::optional<QString> odbcValue(const QString &v)
{
    // FreeTDS reads a braced value up to the first "};" exactly as it stands: it does not
    // undo ODBC's doubled "}}" (checked against the driver). So a value goes in braces
    // unchanged, and one holding "};" cannot be given to it at all.
    if (v.contains(QLatin1String("};")))
        return std::nullopt;
    // For example, "sa" stays as it is, while " sa" becomes "{ sa}", "a}b" becomes "{a}b}" and ""
    // becomes "{}".
    const bool plain = !v.isEmpty() && !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) &&
                       !v.contains(QLatin1Char('}')) && !v.contains(QLatin1Char('=')) && v.trimmed() == v;
    return plain ? v : QLatin1Char('{') + v + QLatin1Char('}');
}

QString sqliteUri(const QString &path)
{
    // '?', '#' and '%' in a file name would otherwise be read as URI syntax.
    const QByteArray encoded = QUrl::toPercentEncoding(QDir::fromNativeSeparators(path), "/-._~!$&'()*+,=:@");
    return QStringLiteral("file:") + QString::fromLatin1(encoded) + QStringLiteral("?mode=rw");
}

QString freeTdsDriver()
{
    // ODBCSYSINI, when set, replaces /etc as the folder that holds odbcinst.ini.
    const QByteArray sysIni = qgetenv("ODBCSYSINI");
    const QString ini = (sysIni.isEmpty() ? QStringLiteral("/etc") : QString::fromLocal8Bit(sysIni)) +
                        QStringLiteral("/odbcinst.ini");
    QFile f(ini);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            // A "[FreeTDS]" section header, in any letter case, means unixODBC knows the driver by
            // that name.
            if (f.readLine().trimmed().compare("[FreeTDS]", Qt::CaseInsensitive) == 0)
                return QStringLiteral("{FreeTDS}");
        }
    }
    // Otherwise the first library path that exists is used. If none exists, the first path is
    // returned anyway.
    for (const char *candidate :
         {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
          "/usr/lib/odbc/libtdsodbc.so"}) {
        if (QFileInfo::exists(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    }
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
}

ConnectionTarget parseConnectionString(const QString &cs)
{
    ConnectionTarget target;
    // A parse failure writes its reason straight into target.problem and leaves kind Unknown.
    const std::optional<ConnectionPairs> pairs = parseConnectionPairs(cs, &target.problem);
    if (!pairs)
        return target;
    const Provider *provider = providerNamed(connectionValue(*pairs, kProvider));
    if (!provider) {
        target.problem =
            QStringLiteral("O fornecedor não foi encontrado. Pode não estar instalado correctamente.");
        return target;
    }
    // The reader either fills the target or sets problem and leaves kind Unknown.
    provider->read(*pairs, target);
    return target;
}

} // namespace orvane
