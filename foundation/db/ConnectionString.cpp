#include "foundation/db/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace orvane {

namespace {

constexpr int kDefaultConnectTimeout = 15;
// ADO's default command time-out: FreeTDS has none of its own, so a dead server would hang.
constexpr int kQueryTimeout = 30;

// ODBC's escaping for a value: braces around anything the parser could split on.
QString odbcValue(const QString &v)
{
    const bool plain = !v.isEmpty() && !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) &&
                       !v.contains(QLatin1Char('}')) && !v.contains(QLatin1Char('=')) && v.trimmed() == v;
    if (plain)
        return v;
    QString escaped = v;
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

bool providerIsSqlServer(const QString &provider)
{
    const QString p = provider.toLower();
    return p.startsWith(QLatin1String("sqloledb")) || p.startsWith(QLatin1String("sqlncli")) ||
           p.startsWith(QLatin1String("msoledbsql"));
}

} // namespace

QHash<QString, QString> parseAdoPairs(const QString &cs)
{
    QHash<QString, QString> pairs;
    qsizetype i = 0;
    const qsizetype n = cs.size();
    while (i < n) {
        const qsizetype eq = cs.indexOf(QLatin1Char('='), i);
        const qsizetype semi = cs.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=" carries nothing.
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = cs.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && cs.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (cs.at(j) == QLatin1Char('"') || cs.at(j) == QLatin1Char('\''))) {
            const QChar quote = cs.at(j);
            ++j;
            while (j < n) {
                if (cs.at(j) == quote) {
                    if (j + 1 < n && cs.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += cs.at(j++);
            }
            const qsizetype end = cs.indexOf(QLatin1Char(';'), j);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = cs.indexOf(QLatin1Char(';'), j);
            value = cs.mid(j, end < 0 ? -1 : end - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty() && !pairs.contains(key))
            pairs.insert(key, value);
    }
    return pairs;
}

QString sqliteUri(const QString &path)
{
    // '?', '#' and '%' in a file name would otherwise be read as URI syntax.
    const QByteArray encoded = QUrl::toPercentEncoding(QDir::fromNativeSeparators(path), "/-._~!$&'()*+,=:@");
    return QStringLiteral("file:") + QString::fromLatin1(encoded) + QStringLiteral("?mode=rw");
}

QString freeTdsDriver()
{
    const QByteArray sysIni = qgetenv("ODBCSYSINI");
    const QString ini = (sysIni.isEmpty() ? QStringLiteral("/etc") : QString::fromLocal8Bit(sysIni)) +
                        QStringLiteral("/odbcinst.ini");
    QFile f(ini);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            if (f.readLine().trimmed().compare("[FreeTDS]", Qt::CaseInsensitive) == 0)
                return QStringLiteral("{FreeTDS}");
        }
    }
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
    const QHash<QString, QString> pairs = parseAdoPairs(cs);
    const QString provider = pairs.value(QStringLiteral("provider"));
    const QString source = pairs.value(QStringLiteral("data source"));

    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        if (source.isEmpty()) {
            target.problem =
                QStringLiteral("A cadeia de ligação não indica o ficheiro da base de dados (Data Source).");
            return target;
        }
        target.kind = ConnectionTarget::Sqlite;
        target.sqlitePath = QFileInfo(source).absoluteFilePath();
        return target;
    }
    if (!providerIsSqlServer(provider)) {
        target.problem =
            QStringLiteral("O fornecedor não foi encontrado. Pode não estar instalado correctamente.");
        return target;
    }

    // "host", "host,port", "host\instance", optionally prefixed "tcp:".
    QString host = source;
    if (host.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        host = host.mid(4);
    QString port = QStringLiteral("1433");
    const qsizetype comma = host.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    const bool named = host.contains(QLatin1Char('\\'));

    bool ok = false;
    int timeout = pairs.value(QStringLiteral("connect timeout")).toInt(&ok);
    if (!ok || timeout < 0)
        timeout = kDefaultConnectTimeout;

    QStringList parts;
    parts << QStringLiteral("DRIVER=") + freeTdsDriver();
    parts << QStringLiteral("SERVER=") + odbcValue(host);
    if (!named)
        parts << QStringLiteral("PORT=") + odbcValue(port);
    const QString catalog = pairs.value(QStringLiteral("initial catalog"));
    if (!catalog.isEmpty())
        parts << QStringLiteral("DATABASE=") + odbcValue(catalog);
    parts << QStringLiteral("UID=") + odbcValue(pairs.value(QStringLiteral("user id")));
    parts << QStringLiteral("PWD=") + odbcValue(pairs.value(QStringLiteral("password")));
    parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    target.kind = ConnectionTarget::SqlServer;
    target.odbcConnectString = parts.join(QLatin1Char(';'));
    target.odbcConnectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                                    .arg(timeout)
                                    .arg(kQueryTimeout);
    return target;
}

} // namespace orvane
