/*
 * The parent process of a load run. It prepares the databases through the orvane-admin program,
 * starts one copy of its own executable per workstation in client mode, and reacts to their output
 * and exits until all of them are done. prepare() must succeed first: it writes the database
 * settings, creates demo data when needed, adds the technicians, writes the pool file and saves
 * the baseline. run() then starts a Slot per client, may schedule the server restart, and enters
 * the event loop with a one-second watchdog. readOutput, clientFinished, watch and the restart
 * handler share m_running, m_events and the Slots; when nothing runs any more, finish() checks the
 * databases against the baseline and the journals, and its result becomes the exit code.
 */
#include "tools/load/LoadRunner.h"

#include "tools/load/ActionJournal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace orvane::load {

namespace {

// The settings key that "setting set" writes the provider, server, user and prefix, or the SQLite
// folder, under.
const QString kDatabaseKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Database");
// After this many exits of its own, a workstation is not started again: exits one and two restart
// it, and the third marks its slot finished.
constexpr int kMaxUnexpectedExits = 3;
// The SIGKILL follows a "b" line after 0 to 3 ms, both ends included, so it lands early in the
// action.
constexpr int kMaxKillDelayMs = 3;

// On a server, the embedded copies of its rows that the check reads.
QString licFile(const LoadOptions &o)
{
    return (o.onServer() ? o.runFolder() + QStringLiteral("/server") : o.folder) +
           QStringLiteral("/Licserver.db");
}

QString mainFile(const LoadOptions &o)
{
    return (o.onServer() ? o.runFolder() + QStringLiteral("/server") : o.folder) +
           QStringLiteral("/Nextrel.db");
}

// Settings, common data and desktop of one program of the run, apart from the user's own.
QProcessEnvironment environmentIn(const QString &folder)
{
    // The folders are created before the variables point at them, so the started program finds
    // them.
    QDir().mkpath(folder + QStringLiteral("/appdata"));
    QDir().mkpath(folder + QStringLiteral("/desktop"));
    QDir().mkpath(folder + QStringLiteral("/programfiles"));
    // This starts from the parent's own environment, so PGPASSWORD and the rest pass through. Only
    // the ORVANE_ paths are redirected, which keeps each program's registry file and data apart
    // from the user's and from those of the other programs of the run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_REGISTRY"), folder + QStringLiteral("/registry.ini"));
    env.insert(QStringLiteral("ORVANE_COMMON_APPDATA"), folder + QStringLiteral("/appdata"));
    env.insert(QStringLiteral("ORVANE_DESKTOP"), folder + QStringLiteral("/desktop"));
    env.insert(QStringLiteral("ORVANE_PROGRAM_FILES"), folder + QStringLiteral("/programfiles"));
    return env;
}

} // namespace

// The generator is seeded from --seed, so the same seed over the same open requests yields the
// same pool.
LoadRunner::LoadRunner(const LoadOptions &options, QTextStream &out)
    : m_options(options), m_out(out), m_random(options.seed)
{
}

LoadRunner::~LoadRunner()
{
    // Each live client is first disconnected, so its finished signal no longer reaches
    // clientFinished, which would start it again. Then it is killed, with up to 5 s allowed for it
    // to end.
    for (Slot *slot : std::as_const(m_slots)) {
        if (slot->process) {
            slot->process->disconnect(this);
            slot->process->kill();
            slot->process->waitForFinished(5000);
        }
        delete slot;
    }
}

// orvane-admin is taken from this executable's directory and runs in the environment of <run
// folder>/admin. The input goes to its stdin, which is then closed so a prompt sees end of file.
// There is no time limit. The merged output is printed only when it crashes or exits non-zero, and
// then false is returned.
bool LoadRunner::admin(const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.setProcessEnvironment(environmentIn(m_options.runFolder() + QStringLiteral("/admin")));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvane-admin"), arguments);
    if (!p.waitForStarted()) {
        m_out << "orvane-load: cannot start orvane-admin: " << p.errorString() << Qt::endl;
        return false;
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray said = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_out << "orvane-load: orvane-admin " << arguments.first()
              << " failed: " << QString::fromLocal8Bit(said) << Qt::endl;
        return false;
    }
    return true;
}

// Adds, through "user add" with the shared password on stdin, each userName(1..clients) that the
// licence database lacks, comparing without case. With 4 clients and only the first present, three
// users are added.
bool LoadRunner::ensureTechnicians()
{
    QStringList existing;
    LoadCheck db(licFile(m_options), mainFile(m_options));
    if (!db.technicians(existing)) {
        m_out << "orvane-load: " << db.lastError() << Qt::endl;
        return false;
    }
    for (int i = 1; i <= m_options.clients; ++i) {
        const QString user = LoadOptions::userName(i);
        if (existing.contains(user, Qt::CaseInsensitive))
            continue;
        if (!admin({QStringLiteral("user"), QStringLiteral("add"), user, QStringLiteral("--name"),
                    QStringLiteral("Técnico de carga %1").arg(i)},
                   LoadOptions::password().toUtf8() + '\n'))
            return false;
    }
    return true;
}

// Writes to the pool file, one id per line, a random sample of at most --pool open request ids;
// every client reads that file. With 120 open requests and pool 50, 50 are kept; with 30, all 30
// are kept; with none, this fails.
bool LoadRunner::choosePool()
{
    QList<qint64> open;
    LoadCheck db(licFile(m_options), mainFile(m_options));
    if (!db.openRequests(open)) {
        m_out << "orvane-load: " << db.lastError() << Qt::endl;
        return false;
    }
    if (open.isEmpty()) {
        m_out << "orvane-load: no open request in " << licFile(m_options) << Qt::endl;
        return false;
    }
    // Shuffling and then truncating gives a sample without repeats that is fixed by the seed.
    std::shuffle(open.begin(), open.end(), m_random);
    open.resize(std::min<qsizetype>(open.size(), m_options.pool));
    // Sorting only orders the file; the sample was already chosen.
    std::sort(open.begin(), open.end());
    QFile file(m_options.poolFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 id : std::as_const(open))
        file.write(QByteArray::number(id) + '\n');
    m_out << "pool: " << open.size() << " open requests shared by the technicians" << Qt::endl;
    return file.flush();
}

// Creates <run folder>/server first, since the two copies are written there. The error text from
// LoadCheck is printed on failure.
bool LoadRunner::copyFromServer()
{
    QString error;
    if (QDir().mkpath(QFileInfo(licFile(m_options)).path()) &&
        LoadCheck::copyFromServer(m_options, licFile(m_options), mainFile(m_options), error))
        return true;
    m_out << "orvane-load: cannot read the server: " << error << Qt::endl;
    return false;
}

bool LoadRunner::prepareServer()
{
    // The four server settings go into the admin program's own registry file, one call each,
    // before any call that connects.
    for (const auto &[name, value] : {std::pair{QStringLiteral("Provider"), QStringLiteral("PostgreSQL")},
                                      std::pair{QStringLiteral("DataSource"), m_options.server},
                                      std::pair{QStringLiteral("UserID"), m_options.user},
                                      std::pair{QStringLiteral("DatabasePrefix"), m_options.prefix}}) {
        if (!admin({QStringLiteral("setting"), QStringLiteral("set"), kDatabaseKey, name, value}))
            return false;
    }
    QString missing;
    QDir().mkpath(QFileInfo(licFile(m_options)).path());
    // A failed copy is taken as missing databases. orvane-admin init then creates them with demo
    // data, with a single newline on its stdin.
    if (!LoadCheck::copyFromServer(m_options, licFile(m_options), mainFile(m_options), missing)) {
        m_out << "cannot read the databases on " << m_options.server << " (" << missing.trimmed()
              << "): creating them with the demo data" << Qt::endl;
        // The password, if any, comes from PGPASSWORD or ~/.pgpass, as for the workstations.
        if (!admin({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--provider"),
                    QStringLiteral("postgresql"), QStringLiteral("--server"), m_options.server,
                    QStringLiteral("--user"), m_options.user, QStringLiteral("--prefix"), m_options.prefix},
                   "\n"))
            return false;
    }
    // The first copy lets ensureTechnicians see the users already on the server. The second brings
    // the added users into the copies that choosePool and the baseline read.
    return copyFromServer() && ensureTechnicians() && copyFromServer() && choosePool();
}

bool LoadRunner::prepare()
{
    QDir run(m_options.runFolder());
    // Only the folder of the previous run is replaced; the databases stay as they are.
    if (run.exists() && !run.removeRecursively()) {
        m_out << "orvane-load: cannot clear " << run.path() << Qt::endl;
        return false;
    }
    if (!QDir().mkpath(run.path()))
        return false;
    // Both branches keep the same order: settings, databases, technicians, then the pool.
    if (m_options.onServer()) {
        if (!prepareServer())
            return false;
    } else {
        // With SQLite, init --demo runs only when either database file is missing; existing files
        // are used as they are.
        if (!admin({QStringLiteral("setting"), QStringLiteral("set"), kDatabaseKey,
                    QStringLiteral("SqliteFolder"), m_options.folder}))
            return false;
        if (!QFileInfo::exists(licFile(m_options)) || !QFileInfo::exists(mainFile(m_options))) {
            m_out << "no databases in " << m_options.folder << ": creating them with the demo data"
                  << Qt::endl;
            if (!admin({QStringLiteral("init"), QStringLiteral("--demo")}))
                return false;
        }
        if (!ensureTechnicians() || !choosePool())
            return false;
    }

    // The baseline holds what the databases had before any client starts. It is saved to a file so
    // that --check-only can compare against it later.
    LoadCheck db(licFile(m_options), mainFile(m_options));
    if (!db.snapshot(m_baseline) || !m_baseline.save(m_options.baselineFile())) {
        m_out << "orvane-load: cannot record the databases before the run: " << db.lastError() << Qt::endl;
        return false;
    }
    return true;
}

void LoadRunner::startClient(Slot &slot)
{
    // Each start makes a new QProcess of this same executable, so restarts go through here too. It
    // renders offscreen and appends its stderr to the client folder's stderr.log across lives. The
    // lambdas capture the Slot by reference; Slots are heap objects kept in m_slots until the
    // destructor, so the reference stays valid.
    const QString folder = m_options.clientFolder(slot.index);
    auto *p = new QProcess(this);
    QProcessEnvironment env = environmentIn(folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setStandardErrorFile(folder + QStringLiteral("/stderr.log"), QIODevice::Append);
    p->setReadChannel(QProcess::StandardOutput);
    slot.process = p;
    // Cleared on every start, so a kill of an earlier life does not block kills of this one.
    slot.killedByUs = false;
    slot.silence.start();
    connect(p, &QProcess::readyReadStandardOutput, this, [this, &slot] { readOutput(slot); });
    connect(p, &QProcess::finished, this,
            [this, &slot](int code, QProcess::ExitStatus status) { clientFinished(slot, code, status); });
    p->start(QCoreApplication::applicationFilePath(), m_options.clientArguments(slot.index));
    // This counts processes started and not yet finished; clientFinished decrements it.
    ++m_running;
}

void LoadRunner::readOutput(Slot &slot)
{
    QProcess *p = slot.process;
    if (!p)
        return;
    // Any output counts as life for watch(). Only "b" lines matter, and only with a positive kill
    // rate and no kill already pending, so each life of the process gets at most one scheduled
    // kill.
    slot.silence.restart();
    while (p->canReadLine()) {
        const QByteArray line = p->readLine().trimmed();
        if (line != "b" || m_options.killRate <= 0 || slot.killedByUs)
            continue;
        // A line "b" says an action has begun: some are cut a moment later, mid-action.
        if (std::uniform_real_distribution<double>(0, 1)(m_random) >= m_options.killRate)
            continue;
        const int delay = std::uniform_int_distribution<int>(0, kMaxKillDelayMs)(m_random);
        slot.killedByUs = true;
        // The timer is tied to the process object. A process that ended before the delay is not
        // killed or counted.
        QTimer::singleShot(delay, p, [this, p] {
            if (p->state() != QProcess::NotRunning) {
                p->kill(); // SIGKILL
                ++m_events.kills;
            }
        });
    }
}

void LoadRunner::clientFinished(Slot &slot, int code, QProcess::ExitStatus status)
{
    QProcess *p = slot.process;
    slot.process = nullptr;
    p->deleteLater();
    --m_running;
    // Only a crash after our own kill counts as planned. It is restarted at once and counted as a
    // restart, not as trouble.
    const bool killed = slot.killedByUs && status == QProcess::CrashExit;
    if (killed) {
        ++m_events.restarts;
        startClient(slot);
        return;
    }
    if (status == QProcess::NormalExit && code == 0) {
        slot.finished = true;
    } else {
        // A kill by watch() also lands here, since it leaves killedByUs false.
        ++slot.unexpectedExits;
        m_events.troubles << QStringLiteral("%1 ended by itself with %2 (see %3/stderr.log)")
                                 .arg(LoadOptions::userName(slot.index),
                                      status == QProcess::CrashExit
                                          ? QStringLiteral("a crash")
                                          : QStringLiteral("exit code %1").arg(code),
                                      m_options.clientFolder(slot.index));
        if (slot.unexpectedExits < kMaxUnexpectedExits) {
            ++m_events.restarts;
            startClient(slot);
            return;
        }
        slot.finished = true;
    }
    // The run ends only when no client runs and no restart command is pending. Otherwise the
    // restart's finished handler calls finish.
    if (m_running == 0 && !m_serverRestart)
        QCoreApplication::exit(finish());
}

// The server goes away under the workstations (every session is ended) and comes back:
// they must find their way back through the reconnect path and lose nothing acknowledged.
void LoadRunner::restartServer()
{
    // With no client left the restart is skipped, and finish then records that the run ended
    // before it.
    if (m_running == 0)
        return;
    m_out << "restarting the server: " << m_options.restartCommand << Qt::endl;
    auto *p = new QProcess(this);
    m_serverRestart = p;
    p->setProcessChannelMode(QProcess::MergedChannels);
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        m_serverRestart = nullptr;
        if (status == QProcess::NormalExit && code == 0)
            ++m_events.serverRestarts;
        else
            m_events.troubles << QStringLiteral("the server restart failed: ") +
                                     QString::fromLocal8Bit(p->readAll()).trimmed();
        if (m_running == 0)
            QCoreApplication::exit(finish());
    });
    // The command is run through /bin/sh -c, so it may be any shell command line.
    p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), m_options.restartCommand});
}

void LoadRunner::watch()
{
    // Runs every second. A client silent for more than stallSeconds is killed once. Its silence
    // timer is restarted so the same stall is not reported again before it exits. Slots with a
    // kill of our own pending are skipped.
    for (Slot *slot : std::as_const(m_slots)) {
        if (!slot->process || slot->killedByUs)
            continue;
        if (slot->silence.elapsed() > qint64(m_options.stallSeconds) * 1000) {
            m_events.troubles << QStringLiteral("%1 was stuck for %2 s and was killed")
                                     .arg(LoadOptions::userName(slot->index))
                                     .arg(m_options.stallSeconds);
            slot->silence.restart();
            slot->process->kill(); // ends as an unexpected exit
        }
    }
}

int LoadRunner::run()
{
    m_out << "orvane-load: " << m_options.clients << " workstations x " << m_options.actions << " actions on "
          << m_options.folder << " (kill rate " << m_options.killRate << ", seed " << m_options.seed << ")"
          << Qt::endl;
    if (!prepare())
        return 3;
    // Set just before the clients start and passed to them in their arguments, so every
    // workstation's scaled clock counts from the same real moment.
    m_options.epochMs = QDateTime::currentMSecsSinceEpoch();
    m_runTimer.start();
    for (int i = 1; i <= m_options.clients; ++i) {
        auto *slot = new Slot;
        slot->index = i;
        QDir().mkpath(m_options.clientFolder(i));
        m_slots.append(slot);
    }
    for (Slot *slot : std::as_const(m_slots))
        startClient(*slot);
    if (!m_options.restartCommand.isEmpty()) {
        QTimer::singleShot(qint64(m_options.restartAfter * 1000), this, &LoadRunner::restartServer);
    }
    // A stack timer is enough here, because exec returns only when the run is over.
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, this, &LoadRunner::watch);
    watchdog.start(1000);
    // The exit code is the value finish() passes to QCoreApplication::exit.
    return QCoreApplication::exec();
}

int LoadRunner::finish()
{
    m_events.seconds = double(m_runTimer.elapsed()) / 1000.0;
    // If a restart command was given but no restart succeeded and no "server restart" failure was
    // recorded, the timer never fired before the end. This is noted as trouble.
    if (!m_options.restartCommand.isEmpty() && m_events.serverRestarts == 0 &&
        !m_events.troubles.join(QLatin1Char('\n')).contains(QLatin1String("server restart")))
        m_events.troubles << QStringLiteral("the run ended before the server restart (--restart-after %1 s)")
                                 .arg(m_options.restartAfter);
    // On a server the copies are refreshed so the check reads what the server holds now. The code
    // is 3 when that fails, 1 on any violation, 0 otherwise.
    if (m_options.onServer() && !copyFromServer())
        return 3;
    LoadCheck check(licFile(m_options), mainFile(m_options));
    const CheckResult result =
        check.check(m_baseline, RunJournals::read(m_options, m_options.clients), m_events);
    report(result);
    return result.violations.isEmpty() ? 0 : 1;
}

int LoadRunner::checkOnly()
{
    // Without the baseline file there is nothing to compare to, so the code is 3, as for a failed
    // preparation.
    if (!m_baseline.load(m_options.baselineFile())) {
        m_out << "orvane-load: no earlier run in " << m_options.runFolder() << Qt::endl;
        return 3;
    }
    if (m_options.onServer() && !copyFromServer())
        return 3;
    // The number of workstations is read from the run's own folders.
    const QStringList clients =
        QDir(m_options.runFolder())
            .entryList({QStringLiteral("client-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    LoadCheck check(licFile(m_options), mainFile(m_options));
    const CheckResult result =
        check.check(m_baseline, RunJournals::read(m_options, int(clients.size())), RunEvents{});
    report(result);
    return result.violations.isEmpty() ? 0 : 1;
}

void LoadRunner::report(const CheckResult &result)
{
    // Check lines come first, then the count, then one VIOLATION line each; the flush makes sure
    // all of it is written before the process exits.
    for (const QString &line : result.lines)
        m_out << line << '\n';
    m_out << "violations: " << result.violations.size() << '\n';
    for (const QString &v : result.violations)
        m_out << "VIOLATION: " << v << '\n';
    m_out.flush();
}

} // namespace orvane::load
