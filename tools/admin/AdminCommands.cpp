/*
 * Implements the orvane-admin command-line tool. run() takes the argument list, answers or refuses
 * help, and hands the first word to one command function. It turns a UsageError into exit 2 and an
 * OrvaneError into exit 1, with the message on stderr. Each command reads its options and flags
 * from CommandLine before its positional arguments. Commands that accept --provider use
 * serverTarget to choose between the embedded SQLite files in a folder and a pair of PostgreSQL
 * databases. On a server, createOnServer builds the databases from scripts and can fill them by
 * first making embedded files in a temporary folder and copying them across.
 */
#include "tools/admin/AdminCommands.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/db/Connection.h"
#include "foundation/db/Definitions.h"
#include "foundation/db/PgSetup.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/health/HealthCheck.h"
#include "foundation/health/StoredSettings.h"
#include "foundation/sqltext/SqlText.h"
#include "tools/admin/Backup.h"
#include "tools/admin/CommandLine.h"
#include "tools/admin/DataGenerator.h"
#include "tools/admin/ScriptFiles.h"
#include "tools/admin/ServerBackup.h"
#include "tools/admin/ServerUpgrade.h"
#include "tools/admin/SqliteFile.h"
#include "tools/admin/Upgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <optional>

namespace orvane::admin {

namespace {

// One stream made on first use and shared by every command, so writes from different functions
// keep their order; callers end with Qt::endl or Qt::flush to push buffered text out.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Same shared-stream pattern for stderr; run() and createKeyOnFirstSetup write their messages
// here.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Maps the query command's first argument to a connection definition, ignoring case, so
// "sqlserver" also works; any other name is a UsageError and so exit 2.
DataDefinition definitionNamed(const QString &name)
{
    if (name.compare(QStringLiteral("SqlServer"), Qt::CaseInsensitive) == 0)
        return DataDefinition::SqlServer;
    if (name.compare(QStringLiteral("LicServer"), Qt::CaseInsensitive) == 0)
        return DataDefinition::LicServer;
    throw UsageError{QStringLiteral("unknown definition \"%1\" (SqlServer or LicServer)").arg(name)};
}

// One cell of the tab-separated output, on one line whatever it holds.
QString cellText(const QVariant &value)
{
    // Checked before the type switch so a null prints as NULL, while an empty string prints as an
    // empty cell; the two stay distinguishable.
    if (value.isNull())
        return QStringLiteral("NULL");
    QString text;
    switch (value.typeId()) {
    // Dates are written in a fixed format rather than the locale's, so the output is the same on
    // every machine.
    case QMetaType::QDateTime:
        text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case QMetaType::QDate:
        text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case QMetaType::Double:
        // Fifteen significant digits instead of QString::number's default six: 1234567.891 prints
        // as "1234567.891" rather than "1.23457e+06".
        text = QString::number(value.toDouble(), 'g', 15);
        break;
    default:
        text = value.toString();
    }
    // Backslashes are escaped first; doing it later would double the backslashes just added. A
    // real tab becomes the two characters \t, while a literal backslash-t in the data becomes \\t,
    // so each row stays on one line and the two remain distinct.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

// The e-mail reports quote the company's follow-up site and maintenance phone; a demo
// shows example values, and never replaces values a machine already has.
void writeDemoSettings()
{
    // Each pair is a setting name under kKeyOrvane and the example value written for it.
    const std::pair<const char *, const char *> examples[] = {
        {"SupportWebAddress", "https://suporte.vantora.example/pedidos"},
        {"MaintenancePhone", "+351 253 000 000"}};
    for (const auto &[name, example] : examples) {
        const QString valueName = QString::fromLatin1(name);
        // A value that is missing or empty gets the example; any non-empty value already present
        // is left as it is.
        if (!ObterValorString(kKeyOrvane, valueName, std::nullopt).value_or(QString()).isEmpty())
            continue;
        // A failed write stops at that name; a name handled earlier in the loop has already been
        // written.
        if (!DefinirValorString(kKeyOrvane, valueName, QString::fromLatin1(example)))
            throw OrvaneError(kErrInternal,
                              QStringLiteral("cannot write \"%1\" under %2").arg(valueName, kKeyOrvane));
    }
}

// Runs the demo scripts on files that must already hold the schema; both callers run
// createDatabases first.
void loadDemo(const QString &licFile, const QString &mainFile)
{
    SqliteFile lic(licFile, false);
    lic.exec(readScript(QStringLiteral("demo/licserver.sql")));
    // The demo technician's password is set after the script, from demoPassword(), so
    // ORVANE_DEMO_PASSWORD takes effect; values are bound as parameters ?1 and ?2, not pasted into
    // the SQL.
    lic.exec(QStringLiteral("UPDATE tbUsers SET password = ?1 WHERE username = ?2"),
             {demoPassword(), kDemoTechnician});
    // The main file is opened in a temporary that lives only for this one exec, while lic stays
    // open until the function returns.
    SqliteFile(mainFile, false).exec(readScript(QStringLiteral("demo/nextrel.sql")));
}

// --provider postgresql --server <host[,port]> --user <name> [--prefix P]: the two databases
// on a server instead of the files; nullopt for the embedded database.
struct ServerTarget {
    // Host, user and password, passed on to every later server call.
    PgServer server;
    // Put in front of both database names, so prefix "test_" gives test_Licserver and
    // test_Nextrel.
    QString prefix;
};

// All four options are read before any is checked. With no provider or "sqlite", the other three
// must be absent; they are refused rather than silently ignored.
std::optional<ServerTarget> serverTarget(CommandLine &args)
{
    const QString provider = args.option(QStringLiteral("--provider"));
    const QString server = args.option(QStringLiteral("--server"));
    const QString user = args.option(QStringLiteral("--user"));
    const QString prefix = args.option(QStringLiteral("--prefix"));
    if (provider.isEmpty() || provider.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) == 0) {
        if (!server.isEmpty() || !user.isEmpty() || !prefix.isEmpty())
            throw UsageError{QStringLiteral("--server, --user and --prefix need --provider postgresql")};
        return std::nullopt;
    }
    if (provider.compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) != 0)
        throw UsageError{QStringLiteral("unknown provider \"%1\" (sqlite or postgresql)").arg(provider)};
    if (server.isEmpty() || user.isEmpty())
        throw UsageError{
            QStringLiteral("--provider postgresql needs --server <host[,port]> and --user <name>")};
    // The password comes from standard input only (empty for a server that knows the user).
    const QString password = readSecret(QStringLiteral("Password: "));
    return ServerTarget{PgServer{server, user, password}, prefix};
}

// Both databases made on the server, then filled from a pair of embedded files made by fill.
void createOnServer(const ServerTarget &target, bool force,
                    const std::function<void(const QString &, const QString &)> &fill)
{
    // All three scripts are read before anything is made on the server, so a missing script fails
    // before the server changes.
    const QString tsql = readScript(QStringLiteral("postgresql/tsql.sql"));
    const QString licScript = readScript(QStringLiteral("postgresql/licserver.sql"));
    const QString mainScript = readScript(QStringLiteral("postgresql/nextrel.sql"));
    const QString licName = target.prefix + QStringLiteral("Licserver");
    const QString mainName = target.prefix + QStringLiteral("Nextrel");
    // A temporary folder exists only when fill is given; QTemporaryDir deletes it with its files
    // when staging goes out of scope at the end of the function.
    std::optional<QTemporaryDir> staging;
    if (fill) {
        staging.emplace();
        if (!staging->isValid())
            throw OrvaneError(kErrInternal, QStringLiteral("cannot create a temporary folder"));
        // force is true because the folder was just made; fill then receives the Licserver file
        // first and the Nextrel file second.
        createDatabases(staging->path(), true);
        fill(staging->path() + QStringLiteral("/Licserver.db"),
             staging->path() + QStringLiteral("/Nextrel.db"));
    }
    // The tsql script runs before each database's own script; both databases are created with the
    // caller's force.
    createPgDatabase(target.server, mainName, {tsql, mainScript}, force);
    createPgDatabase(target.server, licName, {tsql, licScript}, force);
    if (staging) {
        // The copies run only after both server databases exist, so a failing fill or create stops
        // before any data reaches the server.
        copySqliteToPg(staging->path() + QStringLiteral("/Nextrel.db"), target.server, mainName);
        copySqliteToPg(staging->path() + QStringLiteral("/Licserver.db"), target.server, licName);
    }
    out() << "Created the databases " << mainName << " and " << licName << " on " << target.server.server
          << Qt::endl;
    // Prints the settings each workstation needs to reach these databases; the prefix line appears
    // only when a prefix was given.
    out() << "On each workstation: orvane-admin setting set \"" << kKeyDatabase << "\" Provider PostgreSQL; "
          << "... DataSource " << target.server.server << "; ... UserID <user>"
          << (target.prefix.isEmpty() ? QString() : QStringLiteral("; ... DatabasePrefix ") + target.prefix)
          << Qt::endl;
}

// First setup makes the machine key when there is none; an existing key is never replaced.
void createKeyOnFirstSetup()
{
    // An existing key file ends this at once, so running init again never touches it.
    if (QFileInfo::exists(CipherKeyFile()))
        return;
    QString problem;
    // A failure is only a note on stderr; init goes on to create the databases and still exits 0.
    if (CreateCipherKey(CipherKey::Machine, &problem))
        out() << "Created the key file " << CipherKeyFile() << Qt::endl;
    else
        err() << "orvane-admin: note: " << problem
              << "; enciphered settings need it (orvane-admin key create)" << Qt::endl;
}

// Flags and the server target are read before positional(0, 0), and the key is made before any
// database.
int init(CommandLine args)
{
    const bool demo = args.flag(QStringLiteral("--demo"));
    const bool force = args.flag(QStringLiteral("--force"));
    const std::optional<ServerTarget> server = serverTarget(args);
    args.positional(0, 0);
    createKeyOnFirstSetup();

    if (server) {
        std::function<void(const QString &, const QString &)> fill;
        // Without --demo, fill stays empty, so createOnServer makes empty databases and uses no
        // temporary folder.
        if (demo)
            fill = loadDemo;
        createOnServer(*server, force, fill);
        if (demo) {
            // Settings are written only after the databases are made and filled, so a failed
            // create leaves the settings unchanged.
            writeDemoSettings();
            out() << "Demo technician: user name \"" << kDemoTechnician << "\", password \"" << demoPassword()
                  << "\"" << Qt::endl;
        }
        return 0;
    }

    const QString folder = EmbeddedDatabaseFolder();
    // The embedded path creates both files first; loadDemo then fills them in place.
    createDatabases(folder, force);
    if (demo) {
        const QString licFile = EmbeddedDatabaseFile(DataDefinition::LicServer);
        const QString mainFile = EmbeddedDatabaseFile(DataDefinition::SqlServer);
        try {
            loadDemo(licFile, mainFile);
        } catch (...) {
            // Half-loaded demo data would pass for a working install.
            SqliteFile::remove(licFile);
            SqliteFile::remove(mainFile);
            // The error is rethrown after cleanup so run() reports it and exits 1.
            throw;
        }
        // The login is printed after the "Created" line, and only once everything has succeeded.
        writeDemoSettings();
    }
    out() << "Created " << EmbeddedDatabaseFile(DataDefinition::SqlServer) << " and "
          << EmbeddedDatabaseFile(DataDefinition::LicServer) << Qt::endl;
    if (demo) {
        out() << "Demo technician: user name \"" << kDemoTechnician << "\", password \"" << demoPassword()
              << "\"" << Qt::endl;
    }
    return 0;
}

// True when sql holds nothing but blanks and comments; an unterminated block comment is
// left to the statement's own error.
bool onlyComments(const QString &sql)
{
    for (qsizetype i = 0; i < sql.size();) {
        if (sql.at(i).isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            // A line comment runs to the next newline, or to the end of the text when there is
            // none.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

int query(CommandLine args)
{
    // Exactly two positional arguments: the definition name and the statement.
    const QStringList pos = args.positional(2, 2, 1);
    const DataDefinition definition = definitionNamed(pos.at(0));
    // Empty or comment-only statements are refused before any connection is opened, with a message
    // telling which of the two it was.
    if (onlyComments(pos.at(1)))
        throw OrvaneError(kErrInternal,
                          pos.at(1).trimmed().isEmpty()
                              ? QStringLiteral("nothing to run: the statement is empty")
                              : QStringLiteral("nothing to run: the statement is only a comment"));

    Connection connection;
    connection.open(DefinitionConnectionString(definition));
    Recordset rs = connection.execute(pos.at(1));
    const QStringList columns = rs.columns();
    // The header is written only when the result has columns; a statement without a result set
    // prints nothing.
    if (!columns.isEmpty())
        out() << columns.join(QLatin1Char('\t')) << '\n';
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        // Cells are read by column index, in the same order as the header.
        for (int i = 0; i < columns.size(); ++i)
            cells << cellText(rs.value(i));
        out() << cells.join(QLatin1Char('\t')) << '\n';
    }
    // Output is flushed before the recordset and connection close, so the rows are out even if
    // closing fails.
    out() << Qt::flush;
    rs.close();
    connection.close();
    return 0;
}

int user(CommandLine args)
{
    // --name is taken before positional(2, 2) so it is not counted as a positional argument.
    const QString name = args.option(QStringLiteral("--name"));
    const QStringList pos = args.positional(2, 2);
    if (pos.at(0) != QStringLiteral("add"))
        throw UsageError{QStringLiteral("unknown user command \"%1\"").arg(pos.at(0))};
    // The user name is trimmed before use; the full name is trimmed the same way on both the check
    // and the insert.
    const QString username = pos.at(1).trimmed();
    if (username.isEmpty())
        throw UsageError{QStringLiteral("the user name is empty")};
    if (name.trimmed().isEmpty())
        throw UsageError{QStringLiteral("--name <full name> is required")};

    // The password is read only after the arguments pass, and an empty one is refused with exit 1.
    const QString password = readSecret(QStringLiteral("Password: "));
    if (password.isEmpty())
        throw OrvaneError(kErrInternal, QStringLiteral("no password given on standard input"));

    Connection connection;
    connection.open(DefinitionConnectionString(DataDefinition::LicServer));
    // The name is quoted once through SqlValue, and the same text is used in both the lookup and
    // the insert.
    const QString user = SqlValue(username, SqlText);
    Recordset existing =
        connection.execute(QStringLiteral("SELECT user_id FROM tbUsers WHERE username = ") + user);
    // An existing user name is an error with nothing inserted.
    if (!existing.eof())
        throw OrvaneError(kErrInternal, QStringLiteral("the user \"%1\" already exists").arg(username));
    existing.close();
    // The password is stored as typed, and cliente_main_id is always 0 for users added here.
    connection.execute(
        QStringLiteral("INSERT INTO tbUsers (username, password, nome, cliente_main_id) VALUES (") + user +
        QStringLiteral(", ") + SqlValue(password, SqlText) + QStringLiteral(", ") +
        SqlValue(name.trimmed(), SqlText) + QStringLiteral(", 0)"));
    connection.close();
    out() << "Added technician " << username << Qt::endl;
    return 0;
}

// A value enciphered with a key other than the one that made the earlier values would leave
// only one of them readable: the key that cannot read them is not used.
void refuseEncipheringWithoutTheirKey(const QString &keyPath, const QString &valueName)
{
    // The same lead-in starts both refusals, naming the value that was left unchanged.
    const QString cannot = QStringLiteral("cannot encipher the value, \"%1\" under %2 was not changed: ")
                               .arg(valueName, keyPath);
    // A missing or unusable key is reported first, before the stored secrets are examined.
    const QString keyProblem = CipherKeyProblem();
    if (!keyProblem.isEmpty())
        throw OrvaneError(kErrInternal, cannot + keyProblem);
    QStringList unreadable = StoredSettings::read().unreadableSecrets();
    // The value being replaced may well be one of them: that is how a site recovers.
    unreadable.removeIf([&](const QString &where) {
        // Entries have the form "keyPath:valueName", compared ignoring case. Rewriting the only
        // unreadable value, for example, leaves the list empty and is allowed.
        return where.compare(keyPath + QLatin1Char(':') + valueName, Qt::CaseInsensitive) == 0;
    });
    if (!unreadable.isEmpty())
        throw OrvaneError(kErrInternal,
                          cannot +
                              QStringLiteral("the key file %1 cannot read the enciphered settings %2, made "
                                             "with another key; put that key file back, or write each of "
                                             "them again with --encipher")
                                  .arg(CipherKeyFile(), unreadable.join(QStringLiteral(", "))));
}

int setting(CommandLine args)
{
    const bool encipher = args.flag(QStringLiteral("--encipher"));
    // Three or four positional arguments: the subcommand, key path, value name and optional data.
    const QStringList pos = args.positional(3, 4, 3);
    const QString &keyPath = pos.at(1);
    const QString &valueName = pos.at(2);
    if (pos.at(0) == QStringLiteral("get")) {
        // get takes neither data nor --encipher; either one is a usage error, not something
        // ignored.
        if (pos.size() > 3 || encipher)
            throw UsageError{QStringLiteral("setting get takes a key path and a value name")};
        // A missing value is an error with exit 1; a stored empty value prints as an empty line.
        const std::optional<QString> value = ObterValorString(keyPath, valueName, std::nullopt);
        if (!value)
            throw OrvaneError(kErrInternal,
                              QStringLiteral("no value \"%1\" under %2").arg(valueName, keyPath));
        out() << *value << Qt::endl;
        return 0;
    }
    if (pos.at(0) != QStringLiteral("set"))
        throw UsageError{QStringLiteral("unknown setting command \"%1\"").arg(pos.at(0))};
    // A secret on the command line would show in the process list; stdin keeps it out.
    if (encipher && pos.size() > 3)
        throw UsageError{QStringLiteral("with --encipher the value is read from standard input only (a "
                                        "command line can be read by every user of this machine)")};
    // Data on the command line is used as is; otherwise it is read from standard input with the
    // prompt "Value: ".
    const QString data = pos.size() > 3 ? pos.at(3) : readSecret(QStringLiteral("Value: "));
    // The line-break check happens before enciphering, on the plain value.
    if (data.contains(QLatin1Char('\n')) || data.contains(QLatin1Char('\r')))
        throw OrvaneError(
            kErrInternal,
            QStringLiteral("cannot write \"%1\" under %2: a value cannot hold a line break (each "
                           "setting is one line of the settings file)")
                .arg(valueName, keyPath));
    QString stored = data;
    if (encipher) {
        // The key and existing secrets are checked before enciphering, so a refusal leaves the
        // setting untouched.
        refuseEncipheringWithoutTheirKey(keyPath, valueName);
        QString problem;
        const std::optional<QString> enciphered = EncipherText(data, &problem);
        if (!enciphered)
            throw OrvaneError(kErrInternal,
                              QStringLiteral("cannot encipher the value, \"%1\" under %2 was not changed: %3")
                                  .arg(valueName, keyPath, problem));
        stored = *enciphered;
    }
    // Nothing is written until every check has passed; a failed write also changes nothing.
    if (!DefinirValorString(keyPath, valueName, stored))
        throw OrvaneError(kErrInternal,
                          QStringLiteral("cannot write \"%1\" under %2").arg(valueName, keyPath));
    return 0;
}

int ddl(CommandLine args)
{
    const QStringList pos = args.positional(1, 1);
    if (pos.at(0).compare(QStringLiteral("sqlserver"), Qt::CaseInsensitive) != 0)
        throw UsageError{QStringLiteral("only \"ddl sqlserver\" is known")};
    // Nextrel comes first, then Licserver. Each is guarded by IF DB_ID so the output can run again
    // on a server that already has the database. GO separates batches for sqlcmd.
    for (const char *catalog : {"Nextrel", "Licserver"}) {
        const QString name = QString::fromLatin1(catalog);
        out() << "IF DB_ID(N'" << name << "') IS NULL CREATE DATABASE " << name << ";\nGO\nUSE " << name
              << ";\nGO\n\n"
              << readScript(QStringLiteral("sqlserver/") + name.toLower() + QStringLiteral(".sql")) << '\n';
    }
    out() << Qt::flush;
    return 0;
}

int generate(CommandLine args)
{
    QString folder = args.option(QStringLiteral("--folder"));
    const bool force = args.flag(QStringLiteral("--force"));
    const std::optional<ServerTarget> server = serverTarget(args);
    const QStringList pos = args.positional(1, 1);
    // realistic or stress chooses the row counts that are printed at the end.
    DataSetSize size;
    if (pos.at(0) == QStringLiteral("realistic"))
        size = DataSetSize::realistic();
    else if (pos.at(0) == QStringLiteral("stress"))
        size = DataSetSize::stress();
    else
        throw UsageError{QStringLiteral("unknown data set \"%1\" (realistic or stress)").arg(pos.at(0))};
    if (folder.isEmpty())
        folder = EmbeddedDatabaseFolder();
    // Relative folders are made absolute against the current directory, so the printed path is
    // complete.
    folder = QDir(folder).absolutePath();

    // The elapsed time covers creating the databases as well as filling them.
    QElapsedTimer timer;
    timer.start();
    if (server) {
        // On a server the generator fills temporary files, which createOnServer then copies;
        // --folder plays no part on this branch.
        createOnServer(*server, force,
                       [&](const QString &lic, const QString &main) { DataGenerator(size).fill(lic, main); });
        out() << "Generated the " << pos.at(0) << " data set on " << server->server.server << " in "
              << timer.elapsed() / 1000.0 << " s" << Qt::endl;
        return 0;
    }
    createDatabases(folder, force);
    try {
        DataGenerator(size).fill(folder + QStringLiteral("/Licserver.db"),
                                 folder + QStringLiteral("/Nextrel.db"));
    } catch (...) {
        SqliteFile::remove(folder + QStringLiteral("/Licserver.db"));
        SqliteFile::remove(folder + QStringLiteral("/Nextrel.db"));
        throw;
    }
    out() << "Generated the " << pos.at(0) << " data set in " << folder << " (" << size.requests
          << " requests, " << size.openRequests << " open, " << size.journalRows << " journal rows, "
          << size.calls << " calls, " << size.customers << " customers, " << size.endUsers
          << " end users) in " << timer.elapsed() / 1000.0 << " s" << Qt::endl;
    return 0;
}

int upgrade(CommandLine args)
{
    QString folder = args.option(QStringLiteral("--folder"));
    const std::optional<ServerTarget> server = serverTarget(args);
    args.positional(0, 0);
    if (server) {
        // --folder and a server together are refused rather than one of them being ignored.
        if (!folder.isEmpty())
            throw UsageError{QStringLiteral("--folder is for the embedded database, not a server")};
        for (const QString &line : upgradeServerDatabases(server->server, server->prefix))
            out() << line << '\n';
        out() << Qt::flush;
        return 0;
    }
    if (folder.isEmpty())
        folder = EmbeddedDatabaseFolder();
    // Each line returned by the upgrade is printed as it comes, then the stream is flushed once.
    for (const QString &line : upgradeDatabases(QDir(folder).absolutePath()))
        out() << line << '\n';
    out() << Qt::flush;
    return 0;
}

int key(CommandLine args)
{
    const QStringList pos = args.positional(1, 1);
    if (pos.at(0) != QStringLiteral("create"))
        throw UsageError{QStringLiteral("unknown key command \"%1\"").arg(pos.at(0))};
    QString problem;
    // Only a machine key is made here.
    if (!CreateCipherKey(CipherKey::Machine, &problem)) {
        // When the file already exists, the message gets an extra reason why it is kept.
        if (QFileInfo::exists(CipherKeyFile()))
            problem += QStringLiteral(" and is never replaced: the values enciphered with it would be lost");
        throw OrvaneError(kErrInternal, problem);
    }
    out() << "Created the key file " << CipherKeyFile() << Qt::endl;
    return 0;
}

// An empty --folder means the embedded database folder; a relative one is resolved against the
// current directory.
QString folderOption(CommandLine &args)
{
    const QString folder = args.option(QStringLiteral("--folder"));
    return QDir(folder.isEmpty() ? EmbeddedDatabaseFolder() : folder).absolutePath();
}

int check(CommandLine args)
{
    const QString folder = args.option(QStringLiteral("--folder"));
    args.positional(0, 0);
    // at is derived even with no --folder, but it is used only on the folder branch.
    const QString at = QDir(folder).absolutePath();
    const QList<HealthCheck::Finding> findings =
        folder.isEmpty()
            ? HealthCheck::forThisMachine()
            : HealthCheck(at + QStringLiteral("/Licserver.db"), at + QStringLiteral("/Nextrel.db")).run();
    for (const QString &line : HealthCheck::lines(findings))
        out() << line << '\n';
    out() << Qt::flush;
    // Exit 1 when any finding is a fault, and 0 otherwise, after every finding has been printed.
    return HealthCheck::healthy(findings) ? 0 : 1;
}

int backup(CommandLine args)
{
    const QString to = args.option(QStringLiteral("--to"));
    const QString keepText = args.option(QStringLiteral("--keep"));
    // The folder and the server target are both read before positional(0, 0); on a server the
    // folder is not used.
    const QString folder = folderOption(args);
    const std::optional<ServerTarget> server = serverTarget(args);
    args.positional(0, 0);
    if (to.isEmpty())
        throw UsageError{QStringLiteral("backup needs --to <file or folder>")};
    bool number = true;
    // An empty --keep gives 0, meaning no pruning. "3" gives 3, while "0", "-1" and "abc" are
    // refused with exit 2.
    const int keep = keepText.isEmpty() ? 0 : keepText.toInt(&number);
    if (!number || keep < 0 || (!keepText.isEmpty() && keep == 0))
        throw UsageError{QStringLiteral("--keep needs a number of backups, 1 or more")};
    if (server) {
        out() << "Backed up the databases of " << server->server.server << " to "
              << ServerBackup(server->server, server->prefix).make(to, keep) << Qt::endl;
        return 0;
    }
    out() << "Backed up " << folder << " to " << Backup::make(folder, to, keep) << Qt::endl;
    return 0;
}

int restore(CommandLine args)
{
    const QString folder = folderOption(args);
    const std::optional<ServerTarget> server = serverTarget(args);
    const QStringList pos = args.positional(1, 1);
    // Both branches return lines of text; the chosen list is printed one line at a time.
    for (const QString &line : server ? ServerBackup(server->server, server->prefix).restore(pos.at(0))
                                      : Backup::restore(pos.at(0), folder))
        out() << line << '\n';
    out() << Qt::flush;
    return 0;
}

// Help is asked for alone: with a command's arguments (a statement, a value) it would
// stand in for running them and exit 0 as if it had.
bool helpAsked(const QStringList &arguments)
{
    // Only arguments before the first "--" are scanned, so in "query LicServer -- --help" the help
    // is data.
    const qsizetype end =
        arguments.contains(QStringLiteral("--")) ? arguments.indexOf(QStringLiteral("--")) : arguments.size();
    // others counts every argument that is not a help flag, the command name included. "query
    // --help" has others 1 and prints help, while "query LicServer --help" has others 2 and is
    // refused.
    qsizetype others = 0;
    bool help = false;
    for (qsizetype i = 0; i < end; ++i) {
        if (arguments.at(i) == QStringLiteral("--help") || arguments.at(i) == QStringLiteral("-h"))
            help = true;
        else
            ++others;
    }
    if (help && others > 1)
        throw UsageError{QStringLiteral("-h or --help with the arguments of a command: nothing was run. Ask "
                                        "for help alone (orvane-admin --help); data that starts with \"-\" "
                                        "goes after \"--\"")};
    return help;
}

} // namespace

// Returned rather than printed, so run() can send it to stdout for help or to stderr for a missing
// command.
QString usage()
{
    return QStringLiteral("Usage: orvane-admin <command> [arguments]\n"
                          "\n"
                          "Commands:\n"
                          "  init [--demo] [--force] [--provider postgresql --server <host[,port]>\n"
                          "       --user <name> [--prefix P]]\n"
                          "      Create Nextrel.db and Licserver.db in the embedded database folder,\n"
                          "      or the databases Nextrel and Licserver (names after P) on a\n"
                          "      PostgreSQL server (password from standard input; a Unix socket\n"
                          "      folder as host works).\n"
                          "      --demo loads the demo data and prints the demo technician's login\n"
                          "      (password from ORVANE_DEMO_PASSWORD, default \"orvane\");\n"
                          "      --force replaces existing files.\n"
                          "  query <SqlServer|LicServer> \"<T-SQL>\"\n"
                          "      Run one statement on that connection definition and print the rows\n"
                          "      as tab-separated text under a header line (NULL for a null value).\n"
                          "  user add <username> --name <full name>\n"
                          "      Add a technician; the password is read from standard input.\n"
                          "  setting get <key path> <value name>\n"
                          "  setting set <key path> <value name> [data]\n"
                          "  setting set <key path> <value name> --encipher\n"
                          "      Read or write a configuration value. Without data the value is read\n"
                          "      from standard input; --encipher stores it enciphered (passwords) and\n"
                          "      takes it from standard input only.\n"
                          "  ddl sqlserver\n"
                          "      Print the SQL Server DDL of both databases (for sqlcmd).\n"
                          "  generate <realistic|stress> [--folder DIR] [--force] [--provider ...]\n"
                          "      Create both databases filled with a benchmark data set, in DIR or\n"
                          "      the embedded database folder.\n"
                          "  upgrade [--folder DIR | --provider postgresql --server <host[,port]> --user U\n"
                          "          [--prefix P]]\n"
                          "      Bring databases made by an earlier version to the current schema\n"
                          "      (close OrvaneManager on every workstation first); the earlier files\n"
                          "      are kept beside them as <name>.before-upgrade, a server's earlier\n"
                          "      tables in its schema orvane_before_upgrade.\n"
                          "  key create\n"
                          "      Make the machine key that enciphers the stored passwords (init makes\n"
                          "      it on first setup). An existing key is never replaced.\n"
                          "  check [--folder DIR]\n"
                          "      Check both databases (integrity, schema version, orphan rows, totals\n"
                          "      against the journal, open counters against the work lists), the\n"
                          "      settings and the key file: one line per finding, exit 1 on a fault.\n"
                          "  backup --to FILE|DIR [--keep N] [--folder DIR | --provider ...]\n"
                          "      Copy both databases while the programs go on working, check the copy\n"
                          "      and write manifest.json beside it. Into an existing folder DIR the\n"
                          "      backup is a new orvane-backup-<time> folder, and --keep N leaves only\n"
                          "      the newest N; any other path becomes the backup folder itself.\n"
                          "      With --provider postgresql (as for init) the server's databases are\n"
                          "      dumped with pg_dump and checked by restoring them aside.\n"
                          "  restore BACKUP [--folder DIR | --provider ...]\n"
                          "      Put a backup back, once its checks pass and no program has the\n"
                          "      databases open; the replaced files are kept as\n"
                          "      <name>.before-restore-<time> (on a server: databases <name>_prev<time>).\n"
                          "\n"
                          "An argument after \"--\" is never an option; a statement or a value may\n"
                          "also start with \"--\" where the command expects it. -h or --help prints\n"
                          "this help alone or after a command's name; with a command's arguments it\n"
                          "is refused and nothing runs.\n"
                          "\n"
                          "Exit status: 0 done, 1 failed, 2 wrong usage.\n");
}

QString demoPassword()
{
    // An unset or empty ORVANE_DEMO_PASSWORD gives the default "orvane".
    const QString configured = QString::fromLocal8Bit(qgetenv("ORVANE_DEMO_PASSWORD"));
    return configured.isEmpty() ? QStringLiteral("orvane") : configured;
}

void createDatabases(const QString &folder, bool force)
{
    const QString licFile = folder + QStringLiteral("/Licserver.db");
    const QString mainFile = folder + QStringLiteral("/Nextrel.db");
    // Both files are checked before either is touched, so a refusal without --force leaves both in
    // place.
    for (const QString &file : {mainFile, licFile}) {
        if (QFileInfo::exists(file) && !force)
            throw OrvaneError(kErrInternal,
                              QStringLiteral("%1 already exists; use --force to replace it").arg(file));
    }
    // Read both scripts first so a missing one changes nothing on disk.
    const QString licScript = readScript(QStringLiteral("sqlite/licserver.sql"));
    const QString mainScript = readScript(QStringLiteral("sqlite/nextrel.sql"));
    // The folder is created when missing, including parent folders.
    if (!QDir().mkpath(folder))
        throw OrvaneError(kErrInternal, QStringLiteral("cannot create the folder %1").arg(folder));
    for (const QString &file : {mainFile, licFile}) {
        // Any old file is removed before creation, and a file that cannot be removed stops
        // everything.
        if (!SqliteFile::remove(file))
            throw OrvaneError(kErrInternal, QStringLiteral("cannot replace %1").arg(file));
    }
    // Nextrel is made before Licserver; if either script fails, both files are removed so only a
    // complete pair is ever left.
    try {
        SqliteFile(mainFile, true).exec(mainScript);
        SqliteFile(licFile, true).exec(licScript);
    } catch (...) {
        SqliteFile::remove(mainFile);
        SqliteFile::remove(licFile);
        throw;
    }
}

int run(const QStringList &arguments)
{
    // With no arguments, the usage goes to stderr and the exit is 2, the same as for wrong usage.
    if (arguments.isEmpty()) {
        err() << usage() << Qt::flush;
        return 2;
    }
    const QString command = arguments.first();
    CommandLine rest(arguments.mid(1));
    try {
        // After "--" a help flag is data.
        if (helpAsked(arguments)) {
            out() << usage() << Qt::flush;
            return 0;
        }
        // Each command receives the arguments after its name; the first match returns, and an
        // unknown name falls through to a UsageError.
        if (command == QStringLiteral("init"))
            return init(std::move(rest));
        if (command == QStringLiteral("query"))
            return query(std::move(rest));
        if (command == QStringLiteral("user"))
            return user(std::move(rest));
        if (command == QStringLiteral("setting"))
            return setting(std::move(rest));
        if (command == QStringLiteral("ddl"))
            return ddl(std::move(rest));
        if (command == QStringLiteral("generate"))
            return generate(std::move(rest));
        if (command == QStringLiteral("upgrade"))
            return upgrade(std::move(rest));
        if (command == QStringLiteral("key"))
            return key(std::move(rest));
        if (command == QStringLiteral("check"))
            return check(std::move(rest));
        if (command == QStringLiteral("backup"))
            return backup(std::move(rest));
        if (command == QStringLiteral("restore"))
            return restore(std::move(rest));
        throw UsageError{QStringLiteral("unknown command \"%1\"").arg(command)};
    } catch (const UsageError &e) {
        err() << "orvane-admin: " << e.message << "\nTry 'orvane-admin --help'." << Qt::endl;
        return 2;
    } catch (const OrvaneError &e) {
        err() << "orvane-admin: " << e.description();
        // kErrInternal carries no useful number, so the error number is printed only for other
        // codes.
        if (e.number() != kErrInternal)
            err() << " (error " << e.number() << ")";
        err() << Qt::endl;
        // Exceptions of other types are not caught here and leave run() to its caller.
        return 1;
    }
}

} // namespace orvane::admin
