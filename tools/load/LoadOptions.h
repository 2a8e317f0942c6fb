#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane::load {

// The command line of orvane-load, for the parent and for its clients.
struct LoadOptions {
    QString folder; // holds Licserver.db and Nextrel.db
    QString provider = QStringLiteral("sqlite");
    // On a PostgreSQL server: where it is, who connects (the password, if any, from
    // PGPASSWORD or ~/.pgpass), and the prefix of the two databases' names.
    QString server;
    QString user;
    QString prefix;
    // A command that restarts the server (run once by the parent, this many seconds in).
    QString restartCommand;
    double restartAfter = 5;
    int clients = 4;
    int actions = 100;   // per client
    double killRate = 0; // chance that an action is cut by SIGKILL
    quint64 seed = 1;
    int thinkMs = 0;
    int pool = 50;          // open requests the technicians share
    double timeScale = 60;  // workstation clock speed: 60 = a minute a second
    int stallSeconds = 120; // a client silent this long is stuck
    bool checkOnly = false; // check the last run again, start nothing

    // Client mode (hidden): started by the parent, one per workstation.
    bool client = false;
    int index = 0;
    qint64 epochMs = 0; // when the scaled clocks of the run agree with the real one

    bool onServer() const { return provider == QLatin1String("postgresql"); }
    QString runFolder() const; // <folder>/load-run
    QString clientFolder(int clientIndex) const;
    QString journalFile(int clientIndex) const;
    QString poolFile() const;
    QString baselineFile() const;
    static QString userName(int clientIndex); // "carga01"
    static QString password() { return QStringLiteral("carga"); }

    QStringList clientArguments(int clientIndex) const;
};

struct ParsedOptions {
    std::optional<LoadOptions> options;
    QString error; // when options is empty; "help" for --help
};

ParsedOptions parseOptions(const QStringList &arguments);
QString usage();

} // namespace orvane::load
