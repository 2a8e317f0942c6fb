// Times the request queues of the main window on generated data sets
// (orvane-admin generate stress|realistic --folder DIR, and with --provider postgresql
// --prefix P on a server):
//   bench_queues [--stress DIR] [--realistic DIR] [--runs N]
//                [--server "Data Source=H;User ID=U" [--stress-prefix P] [--realistic-prefix P]]
// Stress set: a full reload of the first queue with its counters, the same statements
// run bare, the refresh of one row, and the peak memory. Realistic set: each tab switch.
// With --server each set is timed on the embedded files and then on the server, in one run.
// Prints medians in milliseconds; timings never decide anything automatically.

#include "bench/BenchTiming.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/db/Connection.h"
#include "foundation/db/ConnectionString.h"
#include "foundation/db/Definitions.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/QueueQueries.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

using namespace orvane;
using namespace orvane::bench;

namespace {

QTextStream &out()
{
    return benchOut();
}

double medianMs(int runs, const std::function<void()> &body)
{
    return timeRuns(runs, body).median();
}

// Where a data set is, as the workstation's settings say it.
struct DataSet {
    QString label;
    QString folder; // the embedded files, or empty
    QString server; // connection string of the server ("Data Source=..;User ID=..")
    QString prefix; // of the server's database names

    void use() const
    {
        if (server.isEmpty()) {
            DefinirValorString(kKeyDatabase, QStringLiteral("Provider"), QStringLiteral("SQLite"));
            DefinirValorString(kKeyDatabase, QStringLiteral("SqliteFolder"), folder);
            return;
        }
        const ConnectionPairs pairs = parseConnectionPairs(server).value_or(ConnectionPairs{});
        DefinirValorString(kKeyDatabase, QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
        DefinirValorString(kKeyDatabase, QStringLiteral("DataSource"),
                           connectionValue(pairs, QStringLiteral("Data Source")));
        DefinirValorString(kKeyDatabase, QStringLiteral("UserID"),
                           connectionValue(pairs, QStringLiteral("User ID")));
        DefinirValorString(kKeyDatabase, QStringLiteral("DatabasePrefix"), prefix);
    }
};

// Logs the window in as the first technician of the data set.
bool logIn(frmMain &window)
{
    Connection cn;
    cn.open(DefinitionConnectionString(DataDefinition::LicServer));
    Recordset rs =
        cn.execute(QStringLiteral("SELECT TOP 1 username, password FROM tbUsers ORDER BY user_id"));
    if (rs.eof())
        return false;
    const QString user = rs.field(QStringLiteral("username")).toString();
    QString password = rs.field(QStringLiteral("password")).toString();
    const bool noPassword = rs.field(QStringLiteral("password")).isNull();
    rs.close();
    if (noPassword) {
        // Generated technicians have no password, and such a user can never log in.
        password = QStringLiteral("bench");
        cn.execute(QStringLiteral("UPDATE tbUsers SET password = 'bench' WHERE username = '") + user +
                   QStringLiteral("'"));
    }
    cn.close();
    window.setLoginPrompt([=](const QString &, const QString &) {
        return frmMain::LoginAnswer{false, user, password};
    });
    window.ConnectLicServer();
    return window.loggedIn();
}

void bareList(Connection &cn, const QString &sql)
{
    Recordset rs = cn.execute(sql);
    for (; !rs.eof(); rs.moveNext())
        rs.value(0);
    rs.close();
}

void bareCounters(Connection &cn, const QString &user)
{
    for (int tab = 1; tab <= 6; ++tab) {
        Recordset count = cn.execute(*QueueQueries::counterQuery(tab, user));
        count.close();
    }
}

int stress(const DataSet &set, int runs)
{
    set.use();
    frmMain window;
    window.setAutoStart(false);
    QElapsedTimer first;
    first.start();
    if (!logIn(window)) {
        out() << "stress: cannot log in on " << set.label << Qt::endl;
        return 1;
    }
    const double firstMs = first.nsecsElapsed() / 1e6;
    window.selectTab(1);
    ReportList *list = window.ListView2();
    const int rows = list->rowCount();

    // Interleaved, so that their ratio does not hang on which ran in a slow spell.
    const QList<Samples> fillAndBare =
        timeInterleaved(runs, {[&] { window.Fill_Assist(0); },
                               [&] {
                                   bareList(window.cnLic(), *QueueQueries::listQuery(1, window.userName()));
                                   bareCounters(window.cnLic(), window.userName());
                               }});
    const double fill = fillAndBare[0].median();
    const double bare = fillAndBare[1].median();
    const double counters = medianMs(runs, [&] { bareCounters(window.cnLic(), window.userName()); });
    const int id = list->keyAt(rows / 2).mid(1).toInt();
    const double one = medianMs(std::max(runs, 20), [&] { window.Fill_Assist(id); });
    const double oneBare =
        medianMs(std::max(runs, 20), [&] { bareList(window.cnLic(), QueueQueries::rowQuery(id)); });

    out() << "stress set: " << set.label << Qt::endl;
    out() << "  rows in tab 1                          " << rows << Qt::endl;
    out() << "  connect + login + first fill        ms " << firstMs << Qt::endl;
    out() << "  Fill_Assist(0) tab 1 with counters  ms " << fill << "   (target <= 1500)" << Qt::endl;
    out() << "  the same statements bare            ms " << bare << Qt::endl;
    out() << "  ratio fill / bare                      " << fill / bare << "   (target <= 3)" << Qt::endl;
    out() << "  the six counters bare               ms " << counters << Qt::endl;
    for (int tab = 1; tab <= 6; ++tab) {
        const QString sql = *QueueQueries::counterQuery(tab, window.userName());
        out() << "    counter of tab " << tab << "                  ms "
              << medianMs(runs, [&] { window.cnLic().execute(sql).close(); }) << Qt::endl;
    }
    out() << "  Fill_Assist(id) one row             ms " << one << "   (target <= 20; counters included)"
          << Qt::endl;
    out() << "  its row statement bare              ms " << oneBare << Qt::endl;
    out() << "  peak memory of the run so far       MB " << peakMemoryMb() << "   (target <= 400)"
          << Qt::endl;
    return 0;
}

int realistic(const DataSet &set, int runs)
{
    set.use();
    frmMain window;
    window.setAutoStart(false);
    if (!logIn(window)) {
        out() << "realistic: cannot log in on " << set.label << Qt::endl;
        return 1;
    }
    out() << "realistic set: " << set.label << Qt::endl;
    for (int tab = 1; tab <= QueueQueries::kTabCount; ++tab) {
        // A switch away and back, so that every run is a real change of tab.
        const int other = tab == 1 ? 2 : 1;
        Samples times;
        for (int i = 0; i < runs; ++i) {
            window.selectTab(other);
            QElapsedTimer t;
            t.start();
            window.selectTab(tab);
            times.add(t.nsecsElapsed() / 1e6);
        }
        // The statistics tab shows its own list in place of the queue.
        const ReportList *shown =
            tab == QueueQueries::kTabStatistics ? window.ListView3() : window.ListView2();
        out() << "  switch to tab " << tab << " (" << QueueQueries::tag(tab) << ", " << shown->rowCount()
              << " rows) ms " << times.median() << "   (target <= 150)" << Qt::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of the run stay in a folder of their own.
    QTemporaryDir settings;
    qputenv("ORVANE_COMMON_APPDATA", settings.path().toLocal8Bit());
    qputenv("ORVANE_REGISTRY", (settings.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
    QApplication app(argc, argv);

    const QString usage = QStringLiteral("usage: bench_queues [--stress DIR] [--realistic DIR] [--runs N]\n"
                                         "                    [--server \"Data Source=H;User ID=U\" "
                                         "[--stress-prefix P] [--realistic-prefix P]]");
    QString stressDir, realisticDir, server, stressPrefix, realisticPrefix;
    int runs = 5;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--stress") && hasValue)
            stressDir = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--realistic") && hasValue)
            realisticDir = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--runs") && hasValue)
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--server") && hasValue)
            server = args[++i];
        else if (args[i] == QLatin1String("--stress-prefix") && hasValue)
            stressPrefix = args[++i];
        else if (args[i] == QLatin1String("--realistic-prefix") && hasValue)
            realisticPrefix = args[++i];
        else {
            out() << usage << Qt::endl;
            return 2;
        }
    }
    if (stressDir.isEmpty() && realisticDir.isEmpty()) {
        out() << usage << Qt::endl;
        return 2;
    }
    // Each set on the embedded files, then on the server.
    const auto sets = [&](const QString &dir, const QString &prefix) {
        QList<DataSet> list{{QStringLiteral("embedded ") + dir, dir, {}, {}}};
        if (!server.isEmpty())
            list << DataSet{QStringLiteral("server ") + server + QStringLiteral(", prefix ") + prefix,
                            {},
                            server,
                            prefix};
        return list;
    };
    try {
        int rc = 0;
        if (!realisticDir.isEmpty()) {
            for (const DataSet &set : sets(realisticDir, realisticPrefix))
                rc |= realistic(set, runs);
        }
        if (!stressDir.isEmpty()) {
            for (const DataSet &set : sets(stressDir, stressPrefix))
                rc |= stress(set, runs); // last, so the peak memory is the stress set's
        }
        return rc;
    } catch (const OrvaneError &e) {
        out() << "failed: " << e.number() << ' ' << e.description() << Qt::endl;
        return 1;
    }
}
