#pragma once

#include "tools/load/ActionJournal.h"
#include "tools/load/LoadOptions.h"
#include "tools/load/TechnicianUi.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <random>

class QTextStream;

namespace orvane {
class CallLog;
class CallServerSim;
class Clock;
class WorkingList;
class frmMain;
class frmPedido;
} // namespace orvane

namespace orvane::load {

// One technician's workstation in client mode: the program's main window with the request
// editor, the work list and the call log installed, logged in as its own technician, doing
// its share of actions one after the other through the windows' own procedures. Questions
// and messages go to a scripted UI service and reports to a sink, both journaled.
class Workstation : public QObject {
    Q_OBJECT

public:
    explicit Workstation(const LoadOptions &options);
    ~Workstation() override;

    // Logs in and runs the actions left over from earlier lives; the process exit code.
    int run();

    enum class Kind { Refresh, Open, Save, Counter, Pause, Terminate, Call, New };
    static QString kindName(Kind kind);

private:
    struct Outcome {
        bool ok = false;
        QString why;        // when not ok
        QJsonObject detail; // what the acknowledgement says besides the kind
    };

    bool start();
    void next();
    Kind pickKind();
    int pickRequest();

    // The action bodies; each calls begin() once it knows its target and before it writes.
    Outcome refresh();
    Outcome openOnly();
    Outcome save();
    Outcome counter();
    Outcome workList(bool terminate);
    Outcome call();
    Outcome newRequest();

    void begin(QJsonObject entry);
    frmPedido *openEditor(int assistId);
    QList<frmPedido *> editors() const;
    // The visible editor that is not among those open before.
    frmPedido *newEditor(const QList<frmPedido *> &before) const;
    void closeEditors();
    void journalUserPaths();

    LoadOptions m_options;
    ActionJournal m_journal;
    std::mt19937_64 m_random;
    QList<int> m_pool;
    int m_seq = 0;
    int m_generation = 0;
    int m_currentSeq = 0;
    Kind m_currentKind = Kind::Refresh;
    QElapsedTimer m_timer;
    qint64 m_excludedNs = 0;
    int m_exitCode = 0;

    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<TechnicianUi> m_ui;
    int m_reloads = 0; // conflicts answered with "Recarregar"
    QList<QStringList> m_reports;
    std::unique_ptr<frmMain> m_main;
    CallLog *m_callLog = nullptr;
    WorkingList *m_workingList = nullptr;
    QString m_callServerLog;
    std::unique_ptr<QTextStream> m_callServerStream;
    std::unique_ptr<CallServerSim> m_callServer;
};

} // namespace orvane::load
