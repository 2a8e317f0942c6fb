#pragma once

#include "tools/load/LoadOptions.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvane::load {

// What the databases held before the run: every request's total and the last key of the
// tables the workstations add to. Read and checked through SQLite's own C interface, not
// the program's database layer, so that a fault there cannot hide itself.
struct Baseline {
    qint64 maxDetailsId = 0;
    qint64 maxAssistId = 0;
    qint64 maxRdisId = 0;
    QHash<qint64, double> totals; // assist_id -> duracao (null as 0)
    int totalsOff = 0;            // requests whose total already differed from their journal

    bool save(const QString &file) const;
    bool load(const QString &file);
};

// Every journal of a run, read back.
struct RunJournals {
    struct Client {
        int index = 0;
        QString user;
        QList<QJsonObject> entries;
    };
    QList<Client> clients;
    static RunJournals read(const LoadOptions &options, int clients);
};

// What the parent saw of its clients.
struct RunEvents {
    int kills = 0;
    int restarts = 0;
    int serverRestarts = 0;
    QStringList troubles; // crashes, stalls, clients that gave up
    double seconds = 0;
};

struct CheckResult {
    QStringList lines;      // the figures, as printed
    QStringList violations; // each a sentence
};

class LoadCheck {
public:
    LoadCheck(QString licFile, QString mainFile);

    QString lastError() const { return m_error; }

    bool snapshot(Baseline &baseline);
    // Open requests (closed 0 or null) and the technicians' user names, for the preparation.
    bool openRequests(QList<qint64> &ids);
    bool technicians(QStringList &names);
    CheckResult check(const Baseline &baseline, const RunJournals &journals, const RunEvents &events);

    // Copies the rows the check reads from the server's two databases into a new pair of
    // embedded files, so that one check, through SQLite alone, serves both back ends. Read
    // with the server's own driver, not the program's database layer.
    static bool copyFromServer(const LoadOptions &options, const QString &licFile, const QString &mainFile,
                               QString &error);

    // Median and 99th percentile by nearest rank; sorted in place.
    static double percentile(QList<double> &sorted, double p);

private:
    QString m_licFile;
    QString m_mainFile;
    QString m_error;
};

} // namespace orvane::load
