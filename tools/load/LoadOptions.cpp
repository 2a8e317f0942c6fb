/*
 * Derives where a load run keeps its files, rebuilds the command line a workstation is started
 * with, and turns the program's arguments into validated LoadOptions. All paths hang off
 * folder/load-run: one client-NN folder per workstation holding its journal, with the pool and
 * baseline files beside them. clientArguments emits options that parseOptions reads back, adding
 * --client, which switches the started process into client mode. parseOptions yields either filled
 * options or an error text, never both.
 */
#include "tools/load/LoadOptions.h"

#include <QDir>

namespace orvane::load {

QString LoadOptions::runFolder() const
{
    return folder + QStringLiteral("/load-run");
}

QString LoadOptions::clientFolder(int clientIndex) const
{
    // The index is zero-padded to two digits, so client 7 lives in load-run/client-07; the 1 to 99
    // limit in parseOptions keeps every name at two digits.
    return runFolder() + QStringLiteral("/client-%1").arg(clientIndex, 2, 10, QLatin1Char('0'));
}

QString LoadOptions::journalFile(int clientIndex) const
{
    return clientFolder(clientIndex) + QStringLiteral("/journal");
}

QString LoadOptions::poolFile() const
{
    return runFolder() + QStringLiteral("/pool");
}

QString LoadOptions::baselineFile() const
{
    return runFolder() + QStringLiteral("/baseline");
}

QString LoadOptions::userName(int clientIndex)
{
    // Static and padded the same way, so client 7 logs in as carga07 whatever the options hold.
    return QStringLiteral("carga%1").arg(clientIndex, 2, 10, QLatin1Char('0'));
}

QStringList LoadOptions::clientArguments(int clientIndex) const
{
    // The local list shadows the member of the same name, hence this->server; server options are
    // added only when onServer() holds.
    QStringList server;
    if (onServer())
        server = {QStringLiteral("--provider"), provider, QStringLiteral("--server"), this->server,
                  QStringLiteral("--user"),     user,     QStringLiteral("--prefix"), prefix};
    // Clients, pool, kill rate and the restart options are not passed on; doubles go through
    // QString::number's default six significant digits, so a time scale like 60 round-trips
    // exactly.
    return server + QStringList{QStringLiteral("--client"),     QString::number(clientIndex),
                                QStringLiteral("--folder"),     folder,
                                QStringLiteral("--actions"),    QString::number(actions),
                                QStringLiteral("--seed"),       QString::number(seed),
                                QStringLiteral("--think"),      QString::number(thinkMs),
                                QStringLiteral("--time-scale"), QString::number(timeScale),
                                QStringLiteral("--epoch"),      QString::number(epochMs)};
}

QString usage()
{
    return QStringLiteral(
        "Usage: orvane-load --folder DIR [--clients N] [--actions M] [--kill-rate P] [--seed S]\n"
        "                   [--think MS] [--pool K] [--time-scale F]\n"
        "                   [--provider postgresql --server HOST[,PORT] --user U [--prefix P]\n"
        "                    [--restart-command CMD [--restart-after S]]]\n"
        "       orvane-load --folder DIR --check-only\n"
        "\n"
        "Starts N workstations (this program in client mode) on the embedded databases in\n"
        "DIR (Licserver.db and Nextrel.db, made by \"orvane-admin init --demo\" or\n"
        "\"orvane-admin generate realistic\"; created with the demo data when missing).\n"
        "Each logs in as its own technician and performs M actions through the program's\n"
        "own windows: open a request, save it, start or stop its work counter, pause or\n"
        "terminate from the work list, answer a logged call, create a request, refresh the\n"
        "queues. Afterwards the databases are checked through SQLite directly against what\n"
        "each workstation acknowledged.\n"
        "\n"
        "  --kill-rate P    chance (0 to 1) that an action is cut by SIGKILL; the\n"
        "                   workstation is started again and goes on with the rest\n"
        "  --seed S         random seed of the mix (default 1)\n"
        "  --think MS       pause between actions (default 0)\n"
        "  --pool K         open requests the technicians share (default 50)\n"
        "  --time-scale F   the workstations' clock runs F times faster, so counters book\n"
        "                   minutes (default 60: a second is a minute of work)\n"
        "  --check-only     check the last run in DIR again without starting anything\n"
        "\n"
        "On a PostgreSQL server (the password, if one is needed, from PGPASSWORD or\n"
        "~/.pgpass) the databases are <prefix>Licserver and <prefix>Nextrel, made with the\n"
        "demo data when missing; DIR holds the run's files and copies of the server's\n"
        "rows, taken before and after the run, which are what is checked.\n"
        "  --restart-command CMD  run once through /bin/sh, S seconds after the start\n"
        "                   (default 5), to restart the server under the workstations,\n"
        "                   e.g. \"pg_ctl -D DATA restart -m fast\"\n"
        "\n"
        "Exit status: 0 no violation, 1 violations, 2 wrong usage, 3 could not run.\n");
}

ParsedOptions parseOptions(const QStringList &arguments)
{
    LoadOptions o;
    ParsedOptions result;
    // Each failure returns the result with its options left at their defaults and only the error
    // set.
    const auto fail = [&result](const QString &message) {
        result.error = message;
        return result;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Help stops parsing at once and comes back as the error text "help", ignoring any
        // argument after it.
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return fail(QStringLiteral("help"));
        if (a == QLatin1String("--check-only")) {
            o.checkOnly = true;
            continue;
        }
        // Every remaining argument takes a value. A value-less last argument is reported as
        // needing one if it starts with --, otherwise as unexpected; a bare word elsewhere
        // swallows the next argument and fails below as an unknown option.
        if (i + 1 >= arguments.size())
            return fail(a.startsWith(QLatin1String("--")) ? a + QStringLiteral(" needs a value")
                                                          : QStringLiteral("unexpected argument ") + a);
        // The next argument is taken as the value even if it looks like an option: "--folder
        // --seed" makes the folder the absolute path of "--seed".
        const QString value = arguments.at(++i);
        bool ok = true;
        // A repeated option simply overwrites the earlier value.
        if (a == QLatin1String("--folder"))
            o.folder = QDir(value).absolutePath();
        else if (a == QLatin1String("--provider"))
            o.provider = value.toLower();
        else if (a == QLatin1String("--server"))
            o.server = value;
        else if (a == QLatin1String("--user"))
            o.user = value;
        else if (a == QLatin1String("--prefix"))
            o.prefix = value;
        else if (a == QLatin1String("--restart-command"))
            o.restartCommand = value;
        else if (a == QLatin1String("--restart-after"))
            o.restartAfter = value.toDouble(&ok);
        else if (a == QLatin1String("--clients"))
            o.clients = value.toInt(&ok);
        else if (a == QLatin1String("--actions"))
            o.actions = value.toInt(&ok);
        else if (a == QLatin1String("--kill-rate"))
            o.killRate = value.toDouble(&ok);
        else if (a == QLatin1String("--seed"))
            o.seed = value.toULongLong(&ok);
        else if (a == QLatin1String("--think"))
            o.thinkMs = value.toInt(&ok);
        else if (a == QLatin1String("--pool"))
            o.pool = value.toInt(&ok);
        else if (a == QLatin1String("--time-scale"))
            o.timeScale = value.toDouble(&ok);
        else if (a == QLatin1String("--stall-seconds"))
            o.stallSeconds = value.toInt(&ok);
        else if (a == QLatin1String("--client")) {
            // The index is not range-checked here; it only needs to parse as a number.
            o.client = true;
            o.index = value.toInt(&ok);
        } else if (a == QLatin1String("--epoch"))
            o.epochMs = value.toLongLong(&ok);
        else
            return fail(QStringLiteral("unknown option ") + a);
        // ok stays true for text options, so only the numeric conversions can trip this; a failed
        // conversion has already stored 0.
        if (!ok)
            return fail(QStringLiteral("not a number for ") + a + QStringLiteral(": ") + value);
    }
    if (o.folder.isEmpty())
        return fail(QStringLiteral("--folder is required"));
    // Any provider other than sqlite must be one onServer() accepts.
    if (o.provider != QLatin1String("sqlite") && !o.onServer())
        return fail(QStringLiteral("unknown provider ") + o.provider +
                    QStringLiteral(" (sqlite or postgresql)"));
    if (o.onServer() && (o.server.isEmpty() || o.user.isEmpty()))
        return fail(QStringLiteral("--provider postgresql needs --server and --user"));
    // On the embedded databases the server-only options are refused, though --restart-after alone
    // is still accepted.
    if (!o.onServer() && !(o.server.isEmpty() && o.user.isEmpty() && o.restartCommand.isEmpty()))
        return fail(QStringLiteral("--server, --user and --restart-command need --provider postgresql"));
    if (o.restartAfter < 0)
        return fail(QStringLiteral("--restart-after must not be negative"));
    // The cap of 99 keeps client folders and user names at two digits.
    if (o.clients < 1 || o.clients > 99)
        return fail(QStringLiteral("--clients must be 1 to 99"));
    if (o.actions < 0)
        return fail(QStringLiteral("--actions must not be negative"));
    // 0 disables kills; 0.5 is accepted, 1 is not.
    if (o.killRate < 0 || o.killRate >= 1)
        return fail(QStringLiteral("--kill-rate must be at least 0 and below 1"));
    // Despite the message, --think may be 0; pool and stall seconds need at least 1, and the time
    // scale anything above 0.
    if (o.thinkMs < 0 || o.pool < 1 || o.timeScale <= 0 || o.stallSeconds < 1)
        return fail(QStringLiteral("--think, --pool, --time-scale and --stall-seconds must be positive"));
    // Options are copied into the result only once every check has passed.
    result.options = o;
    return result;
}

} // namespace orvane::load
