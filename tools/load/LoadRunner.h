#pragma once

#include "tools/load/LoadCheck.h"
#include "tools/load/LoadOptions.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <random>

class QTextStream;

namespace orvane::load {

// The parent of a run: prepares the databases (demo data when missing, one technician per
// workstation, the shared requests, what the databases held before), starts the
// workstations, kills and restarts them at random moments of their actions, and checks
// the databases when all are done.
class LoadRunner : public QObject {
    Q_OBJECT

public:
    LoadRunner(const LoadOptions &options, QTextStream &out);
    ~LoadRunner() override;

    int run();       // the exit code
    int checkOnly(); // checks the last run in the folder again

private:
    struct Slot {
        int index = 0;
        QProcess *process = nullptr;
        bool killedByUs = false;
        bool finished = false;
        int unexpectedExits = 0;
        QElapsedTimer silence; // since the last line of the workstation
    };

    bool prepare();
    bool prepareServer();
    bool copyFromServer();
    void restartServer();
    bool admin(const QStringList &arguments, const QByteArray &input = {});
    bool ensureTechnicians();
    bool choosePool();
    void setAdminEnvironment();
    void startClient(Slot &slot);
    void readOutput(Slot &slot);
    void clientFinished(Slot &slot, int code, QProcess::ExitStatus status);
    void watch();
    int finish();
    void report(const CheckResult &result);

    LoadOptions m_options;
    QTextStream &m_out;
    QList<Slot *> m_slots;
    std::mt19937_64 m_random;
    Baseline m_baseline;
    RunEvents m_events;
    QElapsedTimer m_runTimer;
    int m_running = 0;
    QProcess *m_serverRestart = nullptr; // while the restart command runs
};

} // namespace orvane::load
