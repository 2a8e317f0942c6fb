/*
 * Checks a load run afterwards by comparing what each workstation's journal says it did with what
 * SQLite copies of the two databases hold. Baseline records the highest row ids and each request's
 * total before the run and saves them as tab-separated text. copyFromServer builds the SQLite
 * copies from PostgreSQL. check replays the journals into actions, reports counts and latencies,
 * then queries the files for notes, new requests, calls, journal rows and totals, collecting each
 * mismatch as a violation. check looks only at rows above the baseline ids, so snapshot must be
 * taken from the state before the actions.
 */
#include "tools/load/LoadCheck.h"

#include "foundation/health/JournalTotals.h"
#include "foundation/health/SqliteReader.h"
#include "tools/load/ActionJournal.h"
#include "tools/load/LoadOptions.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace orvane::load {

namespace {

// The checks read the files through SQLite alone, not the program's database layer.
using Db = SqliteReader;

// Twelve significant digits keep values such as 12.5 exact in save() and in messages, where the
// default format would round to six.
QString minutes(double m)
{
    return QString::number(m, 'g', 12);
}

// Counts per distinct text, so that a fault repeated a thousand times is one line.
class Tally {
public:
    // Each add counts one more occurrence of exactly that text.
    void add(const QString &what) { ++m_counts[what]; }
    bool isEmpty() const { return m_counts.isEmpty(); }
    // One line per distinct text in key order, since QMap sorts. The count is added only for
    // repeats: two adds of "save: timeout" with prefix two spaces give "  save: timeout (x2)".
    QStringList lines(const QString &prefix) const
    {
        QStringList out;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            out << prefix + it.key() +
                       (it.value() > 1 ? QStringLiteral(" (x%1)").arg(it.value()) : QString());
        return out;
    }
    // Counts every add, repeats included, unlike the number of lines.
    int total() const
    {
        int n = 0;
        for (int c : m_counts)
            n += c;
        return n;
    }

private:
    QMap<QString, int> m_counts;
};

// Matches SQLite's "database is locked" and any other text that contains "locked", in any case.
bool isLocked(const QString &text)
{
    return text.contains(QLatin1String("locked"), Qt::CaseInsensitive);
}

} // namespace

// Writes a header "max", the details, assist and rdis ids and totalsOff, separated by tabs, then
// one "assist id, tab, minutes" line per total. load parses exactly this layout.
bool Baseline::save(const QString &file) const
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "max\t" << maxDetailsId << '\t' << maxAssistId << '\t' << maxRdisId << '\t' << totalsOff << '\n';
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        out << it.key() << '\t' << minutes(it.value()) << '\n';
    out.flush();
    // The stream is flushed into the QFile first and the QFile then to the system, so a write
    // error shows up as false.
    return f.flush() && f.error() == QFile::NoError;
}

// Values are merged into what the Baseline already holds. A total for an id that is already there
// is replaced, and other totals stay.
bool Baseline::load(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool header = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cells = line.split('\t');
        // The header is the five-cell line that starts with "max", and any two-cell line is a
        // total. Other lines, such as the empty one after the last newline, are skipped.
        if (cells.size() == 5 && cells.at(0) == "max") {
            maxDetailsId = cells.at(1).toLongLong();
            maxAssistId = cells.at(2).toLongLong();
            maxRdisId = cells.at(3).toLongLong();
            totalsOff = cells.at(4).toInt();
            header = true;
        } else if (cells.size() == 2) {
            totals.insert(cells.at(0).toLongLong(), cells.at(1).toDouble());
        }
    }
    // Without a header line the result is false, even when totals were read.
    return header;
}

// Clients are numbered from 1, as journalFile and userName expect. A missing journal reads as an
// empty list, which check reports as a client that did not finish.
RunJournals RunJournals::read(const LoadOptions &options, int clients)
{
    RunJournals run;
    for (int i = 1; i <= clients; ++i)
        run.clients.append({i, LoadOptions::userName(i), ActionJournal::read(options.journalFile(i))});
    return run;
}

LoadCheck::LoadCheck(QString licFile, QString mainFile)
    : m_licFile(std::move(licFile)), m_mainFile(std::move(mainFile))
{
}

// Copies only the columns that snapshot and check read, table by table, into fresh SQLite files.
// Each database gets its own Qt connection, and the Nextrel copy is tried only after the Licserver
// copy succeeded.
bool LoadCheck::copyFromServer(const LoadOptions &o, const QString &licFile, const QString &mainFile,
                               QString &error)
{
    struct Table {
        const char *name;
        const char *columns;
    };
    static const Table licTables[] = {
        {"tbAssist", "assist_id, duracao, closed, descrit, descrit_closed"},
        {"tbAssist_Details", "id, assist_id, tecnico, duracao"},
        {"tbUsers", "username"},
    };
    static const Table mainTables[] = {{"tbRDIS_Server", "rdis_id, call_from, recebida"}};

    // The old file is removed first, so CREATE TABLE starts from an empty database and does not
    // fail on a table that is already there.
    const auto copy = [&](const QString &database, const QString &file, auto &tables) {
        QFile::remove(file);
        // A fresh UUID as connection name keeps this link apart from every other QSqlDatabase
        // connection and lets removeDatabase drop exactly this one.
        const QString link = QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase pg = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), link);
            // server may be "host,port": the text after the last comma is the port, so "db1,5433"
            // gives host db1 and port 5433. Without a comma the driver's default port applies.
            const qsizetype comma = o.server.lastIndexOf(QLatin1Char(','));
            pg.setHostName(comma < 0 ? o.server : o.server.left(comma));
            if (comma >= 0)
                pg.setPort(o.server.mid(comma + 1).toInt());
            pg.setUserName(o.user);
            // The prefix is put in front of the database name, so prefix "t1_" reads t1_Licserver
            // and t1_Nextrel.
            pg.setDatabaseName(o.prefix + database);
            sqlite3 *out = nullptr;
            // Stores the message in error and yields false, so every failure path is one return.
            const auto fail = [&](const QString &message) {
                error = message;
                return false;
            };
            const auto copyAll = [&]() {
                if (!pg.open())
                    return fail(o.prefix + database + QStringLiteral(": ") + pg.lastError().text());
                // sqlite3_open hands back a handle even on most failures, which lets
                // sqlite3_errmsg describe the error. sqlite3_close after copyAll runs in every
                // case.
                if (sqlite3_open(QFile::encodeName(file).constData(), &out) != SQLITE_OK)
                    return fail(file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(out)));
                // One transaction holds all inserts. An early return never commits it, and closing
                // the handle then rolls it back.
                sqlite3_exec(out, "BEGIN", nullptr, nullptr, nullptr);
                for (const Table &t : tables) {
                    const QString columns = QString::fromLatin1(t.columns);
                    // The column count comes from the comma list: "id, assist_id, tecnico,
                    // duracao" has 3 commas, so there are 4 columns and 4 placeholders.
                    const int n = int(columns.count(QLatin1Char(','))) + 1;
                    const QByteArray create =
                        QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(t.name), columns).toUtf8();
                    QString marks = QStringLiteral("?");
                    for (int i = 1; i < n; ++i)
                        marks += QStringLiteral(", ?");
                    const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(QLatin1String(t.name), columns, marks)
                                                  .toUtf8();
                    if (sqlite3_exec(out, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                        return fail(file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(out)));
                    sqlite3_stmt *stmt = nullptr;
                    if (sqlite3_prepare_v2(out, insert.constData(), -1, &stmt, nullptr) != SQLITE_OK)
                        return fail(file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(out)));
                    QSqlQuery q(pg);
                    q.setForwardOnly(true);
                    // Selects the same column list in the same order, so q.value(i) belongs to
                    // placeholder i+1.
                    if (!q.exec(
                            QStringLiteral("SELECT %1 FROM %2").arg(columns, QString::fromLatin1(t.name)))) {
                        sqlite3_finalize(stmt);
                        return fail(o.prefix + database + QStringLiteral(": ") + q.lastError().text());
                    }
                    while (q.next()) {
                        for (int i = 0; i < n; ++i) {
                            const QVariant v = q.value(i);
                            // Each value is bound by its Qt type. Strings become UTF-8 text that
                            // SQLite copies (SQLITE_TRANSIENT, since the QByteArray goes away each
                            // turn), doubles become reals, and everything else, booleans and
                            // integers included, becomes a 64-bit integer.
                            if (v.isNull()) {
                                sqlite3_bind_null(stmt, i + 1);
                            } else if (v.typeId() == QMetaType::QString) {
                                const QByteArray text = v.toString().toUtf8();
                                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()),
                                                  SQLITE_TRANSIENT);
                            } else if (v.typeId() == QMetaType::Double) {
                                sqlite3_bind_double(stmt, i + 1, v.toDouble());
                            } else {
                                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                            }
                        }
                        // The statement is reset after every step so it can take the next row. The
                        // result of the step itself decides success.
                        const int rc = sqlite3_step(stmt);
                        sqlite3_reset(stmt);
                        if (rc != SQLITE_DONE) {
                            sqlite3_finalize(stmt);
                            return fail(file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(out)));
                        }
                    }
                    sqlite3_finalize(stmt);
                }
                // Only a successful COMMIT makes the copy count, and a failed one reports SQLite's
                // message.
                return sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ||
                       fail(file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(out)));
            };
            ok = copyAll();
            sqlite3_close(out);
            pg.close();
        }
        QSqlDatabase::removeDatabase(link);
        return ok;
    };
    // The Licserver copy runs first, and because of && a failure there leaves the Nextrel file
    // untouched.
    return copy(QStringLiteral("Licserver"), licFile, licTables) &&
           copy(QStringLiteral("Nextrel"), mainFile, mainTables);
}

// Nearest-rank percentile: sorts the list in place and takes the ceil(p·n)-th smallest value. With
// 5 values p=0.5 gives rank 3, the middle one. With 10 values p=0.99 gives rank 10, the largest.
// An empty list gives 0.
double LoadCheck::percentile(QList<double> &values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype rank = qsizetype(std::ceil(p * double(values.size())));
    return values.at(std::clamp<qsizetype>(rank - 1, 0, values.size() - 1));
}

// Fills a Baseline from the files. COALESCE turns an empty table into 0, so every row the run adds
// lies above the saved id.
bool LoadCheck::snapshot(Baseline &b)
{
    Db lic(m_licFile);
    Db main(m_mainFile);
    if (!lic.isOpen() || !main.isOpen()) {
        // Reports the error of whichever file failed to open, the Licserver file first.
        m_error = lic.isOpen() ? main.error() : lic.error();
        return false;
    }
    b.maxDetailsId = lic.scalar("SELECT COALESCE(MAX(id), 0) FROM tbAssist_Details");
    b.maxAssistId = lic.scalar("SELECT COALESCE(MAX(assist_id), 0) FROM tbAssist");
    b.maxRdisId = main.scalar("SELECT COALESCE(MAX(rdis_id), 0) FROM tbRDIS_Server");
    QHash<qint64, double> sums;
    if (!JournalTotals::readTotals(lic, b.totals) || !JournalTotals::journalSums(lic, sums)) {
        m_error = lic.error();
        return false;
    }
    // Counts the requests whose stored total already differs from the sum of their journal rows,
    // so check can print that count before and after the run.
    b.totalsOff = JournalTotals::countOff(b.totals, sums);
    return true;
}

// A request counts as open when closed is 0 or NULL. The ids are appended in ascending order.
bool LoadCheck::openRequests(QList<qint64> &ids)
{
    Db lic(m_licFile);
    if (!lic.each("SELECT assist_id FROM tbAssist WHERE closed = 0 OR closed IS NULL ORDER BY assist_id", {},
                  [&](sqlite3_stmt *s) { ids.append(sqlite3_column_int64(s, 0)); })) {
        m_error = lic.error();
        return false;
    }
    return true;
}

// Appends every username of tbUsers without filtering.
bool LoadCheck::technicians(QStringList &names)
{
    Db lic(m_licFile);
    if (!lic.each("SELECT username FROM tbUsers", {},
                  [&](sqlite3_stmt *s) { names.append(SqliteReader::text(s, 0)); })) {
        m_error = lic.error();
        return false;
    }
    return true;
}

// Works in two passes. First each client's journal is replayed into actions and per-client
// findings, then the files are queried. r.lines is the report and r.violations the findings. If
// either file cannot be opened, only the journal part is returned, with the open error added as a
// violation.
CheckResult LoadCheck::check(const Baseline &base, const RunJournals &run, const RunEvents &events)
{
    CheckResult r;
    auto &out = r.lines;
    auto &bad = r.violations;

    // What the workstations say they did.
    struct Action {
        int client = 0;
        QJsonObject begin;
        QJsonObject ack;
        QJsonObject fail;
        bool acked() const { return !ack.isEmpty(); }
        bool ended() const { return !ack.isEmpty() || !fail.isEmpty(); }
        QString kind() const { return begin.value(QStringLiteral("kind")).toString(); }
        // JSON numbers are doubles, and the cast gives the integer request number.
        qint64 assist() const { return qint64(begin.value(QStringLiteral("assist")).toDouble()); }
    };
    QList<Action> actions;
    QMap<QString, QList<double>> latency;
    Tally fails, shown, reported;
    int begun = 0, acked = 0, failed = 0, lockedShown = 0;
    int lostFailed = 0, lostReported = 0, reconnects = 0;
    const auto kindOf = [](const QJsonObject &e) { return e.value(QStringLiteral("kind")).toString(); };

    for (const RunJournals::Client &c : run.clients) {
        // seq is unique only within one client, so this map is rebuilt for each journal.
        QHash<int, int> bySeq; // seq -> index in actions
        bool done = false;
        int starts = 0;
        QList<QJsonObject> reports;
        QSet<int> lostSeqs; // actions that failed because the link to the server was cut
        // lastLost is the highest seq of a fail marked lost, lastAck the highest acknowledged seq,
        // and lastSeq the highest seq of any begin, ack or fail. For example, a lost fail at seq 7
        // followed by begins 8 and 9 with no ack above 7 means the client never recovered.
        int lastLost = -1, lastAck = -1, lastSeq = -1;
        for (const QJsonObject &e : c.entries) {
            const QString type = e.value(QStringLiteral("e")).toString();
            const int seq = e.value(QStringLiteral("seq")).toInt();
            if (type == QLatin1String("ack"))
                lastAck = std::max(lastAck, seq);
            if (type == QLatin1String("begin") || type == QLatin1String("ack") ||
                type == QLatin1String("fail"))
                lastSeq = std::max(lastSeq, seq);
            if (type == QLatin1String("fail") && e.value(QStringLiteral("lost")).toBool()) {
                lostSeqs.insert(seq);
                lastLost = std::max(lastLost, seq);
            }
            if (type == QLatin1String("reconnect"))
                ++reconnects;
            if (type == QLatin1String("begin")) {
                bySeq.insert(seq, int(actions.size()));
                actions.append({c.index, e, {}, {}});
            } else if (type == QLatin1String("ack") && bySeq.contains(seq)) {
                // Fills the action whose begin has this seq.
                actions[bySeq.value(seq)].ack = e;
            } else if (type == QLatin1String("ack")) {
                // An action that ended without touching anything (an empty work list).
                latency[kindOf(e)].append(e.value(QStringLiteral("ms")).toDouble());
                // Counted here at once, because no action exists for it in the second pass.
                ++acked;
            } else if (type == QLatin1String("fail") && bySeq.contains(seq)) {
                // A fail whose seq has no begin matches no branch and is not counted.
                actions[bySeq.value(seq)].fail = e;
            } else if (type == QLatin1String("ui")) {
                const QString t = e.value(QStringLiteral("text")).toString();
                // Any ui text that mentions "locked" is a violation, whatever its kind. Only texts
                // of kind message are tallied as well.
                if (isLocked(t)) {
                    ++lockedShown;
                    bad << QStringLiteral("%1 was shown \"%2\"").arg(c.user, t);
                }
                if (e.value(QStringLiteral("kind")).toString() == QLatin1String("message"))
                    shown.add(QStringLiteral("\"") + t + QStringLiteral("\""));
            } else if (type == QLatin1String("report")) {
                // Kept until the whole journal is read, because the lost fail with the same seq
                // can come later in the file.
                reports.append(e);
            } else if (type == QLatin1String("done")) {
                done = true;
            } else if (type == QLatin1String("start")) {
                ++starts;
            }
        }
        for (const QJsonObject &e : std::as_const(reports)) {
            const QString t = e.value(QStringLiteral("text")).toString();
            // A report for an action that failed over a lost link is counted apart. It is neither
            // tallied nor treated as an error, since losing the server is expected.
            if (lostSeqs.contains(e.value(QStringLiteral("seq")).toInt())) {
                ++lostReported;
                continue;
            }
            if (isLocked(t))
                ++lockedShown;
            reported.add(e.value(QStringLiteral("object")).toString() + QLatin1Char('.') +
                         e.value(QStringLiteral("procedure")).toString() + QStringLiteral(": ") + t);
        }
        // Failing while the server is away is expected; staying away after it is back is not.
        if (lastLost >= 0 && lastSeq > lastLost && lastAck < lastLost)
            bad << QStringLiteral(
                       "%1 did not get back to work after its link to the server was cut (action %2)")
                       .arg(c.user)
                       .arg(lastLost);
        // mine is the number of distinct begun seqs of this client. Their sum over all clients is
        // the base for the cut count below.
        const int mine = int(bySeq.size());
        begun += mine;
        // A journal without a done line means the workstation stopped early, and this includes a
        // missing or empty file.
        if (!done)
            bad << QStringLiteral("%1 did not finish its actions (%2 begun)").arg(c.user).arg(mine);
        Q_UNUSED(starts);
    }
    for (const Action &a : std::as_const(actions)) {
        // Acks that follow a begin are counted here, and their ms joins the latency list for their
        // kind.
        if (a.acked()) {
            ++acked;
            latency[kindOf(a.ack)].append(a.ack.value(QStringLiteral("ms")).toDouble());
        } else if (!a.fail.isEmpty()) {
            ++failed;
            const QString why = a.fail.value(QStringLiteral("why")).toString();
            fails.add(kindOf(a.fail) + QStringLiteral(": ") + why);
            // Failures over a lost link are expected and only counted. Three named reasons are
            // violations in themselves, and any other reason is only tallied.
            if (a.fail.value(QStringLiteral("lost")).toBool())
                ++lostFailed;
            else if (why == QLatin1String("call not listed"))
                bad << QStringLiteral("the call %1 logged by the call server was not in the call log of %2")
                           .arg(a.begin.value(QStringLiteral("number")).toString(),
                                LoadOptions::userName(a.client));
            else if (why == QLatin1String("call server could not log the call"))
                bad << QStringLiteral("the call server could not log a call: ") +
                           a.fail.value(QStringLiteral("callserver")).toString();
            else if (why == QLatin1String("editor did not open"))
                bad << QStringLiteral("request %1 did not open for %2")
                           .arg(a.assist())
                           .arg(LoadOptions::userName(a.client));
        }
    }
    // Begun actions that ended with neither ack nor fail: 100 begun, 90 acknowledged and 6 failed
    // gives 4 cut.
    const int cut = begun - int(std::count_if(actions.cbegin(), actions.cend(),
                                              [](const Action &a) { return a.ended(); }));

    const QString counts = QStringLiteral("%1 actions acknowledged, %2 failed, %3 cut by a kill")
                               .arg(acked)
                               .arg(failed)
                               .arg(cut);
    // seconds > 0 means a run made just now, with its kill and restart counts. Otherwise the
    // journals come from an earlier run, and only the counts are printed.
    if (events.seconds > 0) {
        out << QStringLiteral("run: %1 s, %2; %3 actions/s")
                   .arg(events.seconds, 0, 'f', 1)
                   .arg(counts)
                   .arg(double(acked) / events.seconds, 0, 'f', 1);
        out << QStringLiteral("kills: %1, restarts: %2, server restarts: %3")
                   .arg(events.kills)
                   .arg(events.restarts)
                   .arg(events.serverRestarts);
    } else {
        out << QStringLiteral("earlier run: ") + counts;
    }
    if (lostFailed + lostReported + reconnects > 0)
        out << QStringLiteral(
                   "link to the server cut: %1 actions failed, %2 errors shown meanwhile, %3 reconnections")
                   .arg(lostFailed)
                   .arg(lostReported)
                   .arg(reconnects);
    for (const QString &t : events.troubles)
        bad << t;

    out << QStringLiteral("latency (ms)      count   median      p99      max");
    for (auto it = latency.begin(); it != latency.end(); ++it) {
        QList<double> &v = it.value();
        const double median = percentile(v, 0.5);
        const double p99 = percentile(v, 0.99);
        // Width -12 left-aligns the kind and width 8 right-aligns the numbers under the header.
        // v.last() is the maximum because percentile has just sorted v.
        out << QStringLiteral("  %1 %2 %3 %4 %5")
                   .arg(it.key(), -12)
                   .arg(v.size(), 8)
                   .arg(median, 8, 'f', 1)
                   .arg(p99, 8, 'f', 1)
                   .arg(v.last(), 8, 'f', 1);
    }
    if (!fails.isEmpty()) {
        out << QStringLiteral("actions that ended without acknowledgement:");
        out << fails.lines(QStringLiteral("  "));
    }
    if (!shown.isEmpty()) {
        out << QStringLiteral("messages shown to the technicians:");
        out << shown.lines(QStringLiteral("  "));
    }

    // The databases, through SQLite alone.
    Db lic(m_licFile);
    Db main(m_mainFile);
    // Without both files the database checks cannot run, so r is returned as it stands.
    if (!lic.isOpen() || !main.isOpen()) {
        bad << (lic.isOpen() ? main.error() : lic.error());
        return r;
    }
    out << QStringLiteral("checks:");
    for (auto [db, name] :
         {std::pair{&lic, QStringLiteral("Licserver.db")}, std::pair{&main, QStringLiteral("Nextrel.db")}}) {
        const QString result = db->integrity();
        // Any result other than the single word ok is printed and also becomes a violation.
        out << QStringLiteral("  integrity of %1: %2").arg(name, result);
        if (result != QLatin1String("ok"))
            bad << QStringLiteral("integrity check of %1: %2").arg(name, result);
    }

    // Saved notes: every acknowledged line is in the request's notes.
    {
        int expected = 0, found = 0;
        for (const Action &a : std::as_const(actions)) {
            if (a.kind() != QLatin1String("save") || !a.acked())
                continue;
            ++expected;
            // The marker from the begin line must appear somewhere in the request's
            // descrit_closed. A missing request and a missing marker are reported the same way.
            const QString marker = a.begin.value(QStringLiteral("marker")).toString();
            QString notes;
            bool present = false;
            // ?1 is bound to the request number. The callback runs once per row, so present stays
            // false when the request no longer exists.
            lic.each("SELECT descrit_closed FROM tbAssist WHERE assist_id = ?1", {a.assist()},
                     [&](sqlite3_stmt *s) {
                         present = true;
                         notes = SqliteReader::text(s, 0);
                     });
            if (present && notes.contains(marker))
                ++found;
            else
                bad << QStringLiteral("the saved notes line %1 of request %2 is missing")
                           .arg(marker)
                           .arg(a.assist());
        }
        out << QStringLiteral("  saved notes present: %1 of %2").arg(found).arg(expected);
    }

    // New requests: each acknowledged one exactly once, under its number; none twice.
    {
        QHash<QString, QList<qint64>> rows;
        // Rows above the baseline id are grouped by their descrit text, so a marker found on more
        // than one row shows up as a list longer than one.
        lic.each("SELECT assist_id, descrit FROM tbAssist WHERE assist_id > ?1", {base.maxAssistId},
                 [&](sqlite3_stmt *s) { rows[SqliteReader::text(s, 1)].append(sqlite3_column_int64(s, 0)); });
        int expected = 0, found = 0;
        QSet<QString> known;
        for (const Action &a : std::as_const(actions)) {
            if (a.kind() != QLatin1String("new"))
                continue;
            const QString marker = a.begin.value(QStringLiteral("marker")).toString();
            known.insert(marker);
            const QList<qint64> ids = rows.value(marker);
            // Duplicates are checked for every new action, acknowledged or not, since even a
            // failed one must not leave two rows.
            if (ids.size() > 1)
                bad << QStringLiteral("the new request \"%1\" is there %2 times").arg(marker).arg(ids.size());
            if (!a.acked())
                continue;
            ++expected;
            // The number the workstation was told is in the ack, not in the begin.
            const qint64 id = qint64(a.ack.value(QStringLiteral("assist")).toDouble());
            // Exactly one row with the acknowledged number passes. No row means missing, and one
            // row with another number is a wrong number. More than one row was already reported
            // above.
            if (ids.size() == 1 && ids.first() == id)
                ++found;
            else if (ids.isEmpty())
                bad << QStringLiteral("the new request \"%1\" (number %2) is missing").arg(marker).arg(id);
            else if (ids.size() == 1)
                bad << QStringLiteral("the new request \"%1\" has number %2, not %3")
                           .arg(marker)
                           .arg(ids.first())
                           .arg(id);
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            // Rows whose descrit holds "] Pedido de carga" but matches no journaled new action
            // were made by something the journals do not account for.
            if (it.key().contains(QLatin1String("] Pedido de carga")) && !known.contains(it.key()))
                bad << QStringLiteral("request \"%1\" was made by no action").arg(it.key());
        }
        out << QStringLiteral("  new requests present once: %1 of %2").arg(found).arg(expected);
    }

    // Calls: each acknowledged one logged once and marked answered.
    {
        struct Call {
            qint64 id;
            qint64 recebida;
        };
        QHash<QString, QList<Call>> rows;
        // Calls are grouped by call_from, so each action's number finds its rows directly.
        main.each("SELECT rdis_id, call_from, recebida FROM tbRDIS_Server WHERE rdis_id > ?1",
                  {base.maxRdisId}, [&](sqlite3_stmt *s) {
                      rows[SqliteReader::text(s, 1)].append(
                          {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 2)});
                  });
        int expected = 0, found = 0;
        for (const Action &a : std::as_const(actions)) {
            if (a.kind() != QLatin1String("call"))
                continue;
            const QString number = a.begin.value(QStringLiteral("number")).toString();
            const QList<Call> calls = rows.value(number);
            // Reported whether or not the call was acknowledged.
            if (calls.size() > 1)
                bad << QStringLiteral("the call from %1 is logged %2 times").arg(number).arg(calls.size());
            if (!a.acked())
                continue;
            ++expected;
            // A recebida other than 0 counts as answered. A single row with 0 was logged but never
            // marked answered.
            if (calls.size() == 1 && calls.first().recebida != 0)
                ++found;
            else if (calls.isEmpty())
                bad << QStringLiteral("the answered call from %1 is missing").arg(number);
            else if (calls.size() == 1)
                bad << QStringLiteral("the call from %1 was answered but is not marked so").arg(number);
        }
        out << QStringLiteral("  calls present once and answered: %1 of %2").arg(found).arg(expected);
    }

    // Journal rows: a counter action books at most one row, and a stop that showed a new
    // total booked exactly one.
    QHash<qint64, double> newSums;
    {
        QHash<QString, QHash<qint64, int>> rowsByUser; // tecnico -> assist -> rows
        int rowCount = 0, others = 0;
        lic.each("SELECT assist_id, tecnico, duracao FROM tbAssist_Details WHERE id > ?1",
                 {base.maxDetailsId}, [&](sqlite3_stmt *s) {
                     const qint64 assist = sqlite3_column_int64(s, 0);
                     // Adds up duracao per request over every new row, which is the amount each
                     // total should have moved.
                     newSums[assist] += sqlite3_column_double(s, 2);
                     // Rows are grouped under the lowercased tecnico and then by request, counting
                     // rows.
                     rowsByUser[SqliteReader::text(s, 1).toLower()][assist] += 1;
                     ++rowCount;
                 });
        // allowed gives each counter, pause or terminate action at most one row, acknowledged or
        // not. required counts the acknowledged ones whose ack says booked.
        QHash<QString, QHash<qint64, int>> allowed, required;
        for (const Action &a : std::as_const(actions)) {
            const QString kind = a.kind();
            if (kind != QLatin1String("counter") && kind != QLatin1String("pause") &&
                kind != QLatin1String("terminate"))
                continue;
            const QString user = LoadOptions::userName(a.client);
            allowed[user][a.assist()] += 1;
            if (a.acked() && a.ack.value(QStringLiteral("booked")).toBool())
                required[user][a.assist()] += 1;
        }
        for (auto u = rowsByUser.cbegin(); u != rowsByUser.cend(); ++u) {
            // Only technicians whose lowercased name starts with "carga" are held to allowed: 3
            // rows against 2 actions is a violation. Rows of other technicians are only counted.
            const bool loadUser = u.key().startsWith(QLatin1String("carga"));
            for (auto it = u.value().cbegin(); it != u.value().cend(); ++it) {
                if (!loadUser) {
                    others += it.value();
                    continue;
                }
                const int may = allowed.value(u.key()).value(it.key());
                if (it.value() > may)
                    bad << QStringLiteral(
                               "request %1 has %2 journal rows of %3, who acted on its counter %4 times")
                               .arg(it.key())
                               .arg(it.value())
                               .arg(u.key())
                               .arg(may);
            }
        }
        for (auto u = required.cbegin(); u != required.cend(); ++u) {
            for (auto it = u.value().cbegin(); it != u.value().cend(); ++it) {
                // Each booked stop needs its row: 2 stops that showed a booking with only 1 row
                // present is a violation.
                const int has = rowsByUser.value(u.key()).value(it.key());
                if (has < it.value())
                    bad << QStringLiteral(
                               "request %1: %2 stops of %3 showed a booking but %4 journal rows are there")
                               .arg(it.key())
                               .arg(it.value())
                               .arg(u.key())
                               .arg(has);
            }
        }
        out << QStringLiteral("  journal rows written: %1 (%2 by saves under the request's technician)")
                   .arg(rowCount)
                   .arg(others);
    }

    // Totals: each request's total moved by exactly the sum of its new journal rows.
    {
        QHash<qint64, double> totals, sums;
        // These are the totals and sums as they stand after the run. The results of the reads are
        // not checked.
        JournalTotals::readTotals(lic, totals);
        JournalTotals::journalSums(lic, sums);
        int changed = 0, agree = 0;
        QStringList off;
        for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
            const double before = base.totals.value(it.key(), 0);
            const double journal = newSums.value(it.key(), 0);
            // Requests whose total did not move and that got no new rows are skipped. sameMinutes
            // does every comparison with the tolerance of JournalTotals.
            if (JournalTotals::sameMinutes(it.value(), before) && JournalTotals::sameMinutes(journal, 0))
                continue;
            ++changed;
            // A total that went from 30 to 45 agrees with new rows summing 15. Rows summing 10
            // would put the request in off.
            if (JournalTotals::sameMinutes(it.value() - before, journal))
                ++agree;
            else
                off << QStringLiteral("request %1: total %2 -> %3, journal rows %4%5")
                           .arg(it.key())
                           .arg(minutes(before), minutes(it.value()))
                           .arg(journal >= 0 ? QStringLiteral("+") : QString(), minutes(journal));
        }
        for (auto it = base.totals.cbegin(); it != base.totals.cend(); ++it) {
            // A request in the baseline that is no longer in the file is a violation.
            if (!totals.contains(it.key()))
                bad << QStringLiteral("request %1 disappeared").arg(it.key());
        }
        for (auto it = newSums.cbegin(); it != newSums.cend(); ++it) {
            // New journal rows for a request that has no total point to rows without a request.
            if (!totals.contains(it.key()))
                bad << QStringLiteral("journal rows of request %1, which does not exist").arg(it.key());
        }
        out << QStringLiteral("  totals equal to their journal rows: %1 of %2 requests changed")
                   .arg(agree)
                   .arg(changed);
        // This count is only printed and is never a violation in itself.
        out << QStringLiteral(
                   "  requests whose total differs from the sum of its journal rows: %1 before, %2 after")
                   .arg(base.totalsOff)
                   .arg(JournalTotals::countOff(totals, sums));
        for (const QString &line : std::as_const(off))
            bad << QStringLiteral("total differs from the journal, ") + line;
    }

    // The first count includes repeats. The locked count adds up both ui lines and reports that
    // mention "locked".
    out << QStringLiteral("  errors shown to the technicians: %1 (database is locked: %2)")
               .arg(reported.total())
               .arg(lockedShown);
    // Each distinct error report becomes one violation, with its count of repeats.
    for (const QString &line : reported.lines(QStringLiteral("error reported by ")))
        bad << line;
    return r;
}

} // namespace orvane::load
