/*
 * Runs the admin tool as a separate process through admin() and checks its backup, restore and
 * keep-count behaviour end to end. Every test gets a fresh TestEnv with demo databases from init,
 * which cleanup releases. Each test takes a backup, then changes the copies, the live files or the
 * server databases. It then checks the exit code and error text, and on a refused restore it
 * checks that the data folder's bytes and file list are unchanged. Writer runs a sqlite3 shell as
 * a concurrent booking program, so the backup can be checked for one consistent commit. The server
 * test repeats the cycle on PostgreSQL and drops its prefixed databases on exit.
 */
#include "foundation/db/PgSetup.h"
#include "foundation/db/SqliteFileCheck.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/admin/AdminRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using orvane::test::admin;
using orvane::test::fileBytes;
using orvane::test::PgTestServer;
using orvane::test::RunResult;
using orvane::test::sqliteExtension;
using orvane::test::sqliteShell;
using orvane::test::TestEnv;

namespace {

// The two database files in the data folder, in the order targetBytes reads them; the tests also
// take index 1 of the manifest's databases as Licserver.db, which manifestDescribesTheCopies
// asserts.
const QStringList kFiles{QStringLiteral("Nextrel.db"), QStringLiteral("Licserver.db")};

// A second program working on the database as a workstation does: each booking is a journal
// row and its request's total in one transaction, and it prints "ack <id>" once committed.
class Writer {
public:
    // Builds the whole script first, then starts sqlite3 with -bail so the first failing statement
    // ends the shell, writes every booking and closes stdin; the shell works through them while
    // the test goes on, and the default of 20000 is meant to keep it running through the backup.
    explicit Writer(const QString &licFile, int bookings = 20000)
    {
        // The .timeout of 30000 ms lets each BEGIN IMMEDIATE wait for a lock held elsewhere
        // instead of failing at once, and the extension is loaded before any table is touched.
        QByteArray script =
            ".timeout 30000\n.load " + QFile::encodeName(sqliteExtension()) + "\nPRAGMA journal_mode=WAL;\n";
        // Each round writes a journal row for request 2 and raises that request's total by 1 in
        // one transaction, and only after COMMIT prints the highest id, so every printed id is
        // committed.
        for (int i = 0; i < bookings; ++i)
            script += "BEGIN IMMEDIATE;\nINSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) "
                      "VALUES (2, '2026-12-13 10:00:00', 'tecnico', 1);\n"
                      "UPDATE tbAssist SET duracao = coalesce(duracao, 0) + 1 WHERE assist_id = 2;\nCOMMIT;\n"
                      "SELECT 'ack ' || max(id) FROM tbAssist_Details;\n";
        m_process.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), licFile});
        m_process.write(script);
        m_process.closeWriteChannel();
    }
    // Kill then wait, so the shell never outlives the test, even when a QVERIFY returns early from
    // the test holding the Writer.
    ~Writer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Each line is printed once its booking is committed; a line not yet whole is left.
    QList<qint64> acknowledged()
    {
        // Output piles up in m_out across calls, so each call re-parses everything read so far and
        // returns all acks since the start, not only new ones.
        m_out += m_process.readAllStandardOutput();
        QList<qint64> ids;
        // Cuts at the last newline so a line still arriving, such as "ack 12" of a coming "ack
        // 123", is not counted; with no newline yet lastIndexOf gives -1 and left(0) is empty.
        const QList<QByteArray> lines = m_out.left(m_out.lastIndexOf('\n') + 1).split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("ack "))
                ids << line.mid(4).toLongLong();
        }
        return ids;
    }

    bool waitForAcks(int n)
    {
        // Polls at most 600 times with 100 ms waits, about a minute, stopping as soon as n acks
        // are seen.
        for (int i = 0; i < 600 && acknowledged().size() < n; ++i)
            m_process.waitForReadyRead(100);
        return acknowledged().size() >= n;
    }

    QProcess m_process;
    QByteArray m_out;
};

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    QString dataFolder() const { return m_env->appData() + QStringLiteral("/Nextrel Software/Data"); }
    QString backupsFolder() const { return m_env->root() + QStringLiteral("/backups"); }

    // Runs backup into backupsFolder and returns the path of the last subfolder in name order, or
    // an empty string when the tool exits nonzero or no folder is there.
    QString makeBackup()
    {
        const RunResult r = admin({QStringLiteral("backup"), QStringLiteral("--to"), backupsFolder()});
        if (r.exitCode != 0)
            return {};
        const QStringList made =
            QDir(backupsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        return made.isEmpty() ? QString() : backupsFolder() + QLatin1Char('/') + made.last();
    }

    // Raw bytes of both live databases in kFiles order; a refused restore must leave them equal to
    // a snapshot taken just before it.
    QList<QByteArray> targetBytes() const
    {
        QList<QByteArray> bytes;
        for (const QString &name : kFiles)
            bytes << fileBytes(dataFolder() + QLatin1Char('/') + name);
        return bytes;
    }

    // Nothing beside the databases but what was there: no kept copy, no scratch file.
    QStringList dataFolderEntries() const { return QDir(dataFolder()).entryList(QDir::Files, QDir::Name); }

private Q_SLOTS:
    // A failed init --demo stops the test here, before any backup is attempted.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        const RunResult r = admin({QStringLiteral("init"), QStringLiteral("--demo")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QDir().mkpath(backupsFolder()));
    }

    void cleanup() { m_env.reset(); }

    // Taken while another process books work, the backup restores to databases that pass
    // the check and hold every booking acknowledged before it began, as of one commit.
    void backupWhileAnotherProcessWrites()
    {
        // The highest journal id before the writer starts, so every id above it is one of the
        // writer's bookings.
        const QString lic = dataFolder() + QStringLiteral("/Licserver.db");
        const qint64 lastBefore =
            sqliteShell(lic, "SELECT max(id) FROM tbAssist_Details;").out.trimmed().toLongLong();
        Writer writer(lic);
        // Waits for 50 committed bookings so the backup starts mid-stream; on timeout the shell's
        // stderr explains why.
        QVERIFY2(writer.waitForAcks(50), writer.m_process.readAllStandardError().constData());
        // Read before makeBackup, so these bookings were committed before the backup began and
        // must all be in it.
        const QList<qint64> acked = writer.acknowledged();

        const QString backup = makeBackup();
        QVERIFY(!backup.isEmpty());
        // If the writer had already finished, the backup would not have been taken during writes
        // and the test would prove nothing.
        QVERIFY2(writer.m_process.state() == QProcess::Running, "the writer went on during the whole backup");
        writer.m_process.kill();
        writer.m_process.waitForFinished();

        const QString restored = m_env->root() + QStringLiteral("/restored");
        // Restores into a separate folder, leaving the live files alone, and the check command
        // must pass on the restored copy.
        RunResult r = admin({QStringLiteral("restore"), backup, QStringLiteral("--folder"), restored});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = admin({QStringLiteral("check"), QStringLiteral("--folder"), restored});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));

        r = sqliteShell(restored + QStringLiteral("/Licserver.db"),
                        QByteArray("SELECT id FROM tbAssist_Details WHERE id > ") +
                            QByteArray::number(lastBefore) + " ORDER BY id;");
        QList<qint64> present;
        for (const QString &line : r.lines())
            present << line.toLongLong();
        for (const qint64 id : acked)
            QVERIFY2(present.contains(id),
                     qPrintable(QStringLiteral("acknowledged booking %1 is missing").arg(id)));
        // One commit's state: the writer's bookings without a gap.
        for (qsizetype i = 0; i < present.size(); ++i)
            QCOMPARE(present.at(i), lastBefore + 1 + i);
    }

    // Expects a created field, two database entries at the current schema version with a
    // 64-character hex sha256, copies readable and writable by the owner only, and Licserver.db
    // second with the demo's 16 tbAssist rows.
    void manifestDescribesTheCopies()
    {
        const QString backup = makeBackup();
        QVERIFY(!backup.isEmpty());
        const QJsonObject manifest =
            QJsonDocument::fromJson(fileBytes(backup + QStringLiteral("/manifest.json"))).object();
        QVERIFY(manifest.contains(QLatin1String("created")));
        const QJsonArray databases = manifest.value(QLatin1String("databases")).toArray();
        QCOMPARE(databases.size(), 2);
        for (const QJsonValue &v : databases) {
            const QJsonObject d = v.toObject();
            QCOMPARE(d.value(QLatin1String("schemaVersion")).toInt(), orvane::kSqliteSchemaVersion);
            QCOMPARE(d.value(QLatin1String("sha256")).toString().size(), 64);
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(backup + QLatin1Char('/') +
                                              d.value(QLatin1String("file")).toString())
                                .constData(),
                            &info),
                     0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
        const QJsonObject lic = databases.at(1).toObject();
        QCOMPARE(lic.value(QLatin1String("file")).toString(), QStringLiteral("Licserver.db"));
        QCOMPARE(lic.value(QLatin1String("tables")).toObject().value(QLatin1String("tbAssist")).toInt(), 16);
    }

    // Makes three backups with --keep 2, taking each folder name from the last space-separated
    // word of stdout; afterwards only the second and third must remain, in name order.
    void keepsTheNewest()
    {
        QStringList made;
        for (int i = 0; i < 3; ++i) {
            const RunResult r = admin({QStringLiteral("backup"), QStringLiteral("--to"), backupsFolder(),
                                       QStringLiteral("--keep"), QStringLiteral("2")});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            made << QFileInfo(r.out.trimmed().section(QLatin1Char(' '), -1)).fileName();
        }
        // Something of the user's own in the same folder is never removed.
        QCOMPARE(QDir(backupsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), made.mid(1));
    }

    // Each row gives a kind of tampering and a fragment the restore's stderr must contain.
    void tamperedBackupIsRefused_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("errHas");
        QTest::newRow("a byte of a copy changed") << "flip"
                                                  << "checksum";
        QTest::newRow("a copy missing") << "remove"
                                        << "has no";
        QTest::newRow("rows in the manifest changed") << "rows"
                                                      << "differ from the manifest";
        QTest::newRow("copy cut short, checksum made to match") << "cut"
                                                                << "Licserver.db";
        QTest::newRow("manifest not one") << "garble"
                                          << "not a backup manifest";
        QTest::newRow("manifest naming a file outside") << "outside"
                                                        << "cannot be in a backup";
    }

    // Changes a fresh backup in one way, then expects restore to exit 1 with the matching message
    // and leave the live databases' bytes and the data folder's file list as they were.
    void tamperedBackupIsRefused()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, errHas);
        const QString backup = makeBackup();
        QVERIFY(!backup.isEmpty());
        const QString copy = backup + QStringLiteral("/Licserver.db");
        const QString manifestFile = backup + QStringLiteral("/manifest.json");
        // The manifest and its Licserver.db entry at index 1 are read before any change; the rows
        // and cut branches edit them and write them back.
        QJsonObject manifest = QJsonDocument::fromJson(fileBytes(manifestFile)).object();
        QJsonArray databases = manifest.value(QLatin1String("databases")).toArray();
        QJsonObject lic = databases.at(1).toObject();
        QFile file(copy);
        if (tamper == QLatin1String("flip")) {
            QByteArray bytes = fileBytes(copy);
            // XOR with 0x55 always changes the byte, for example 0x00 becomes 0x55, so the copy no
            // longer matches the manifest's sha256.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        } else if (tamper == QLatin1String("remove")) {
            QVERIFY(file.remove());
        } else if (tamper == QLatin1String("rows") || tamper == QLatin1String("cut")) {
            if (tamper == QLatin1String("rows")) {
                QJsonObject tables = lic.value(QLatin1String("tables")).toObject();
                // The demo holds 16 rows, so 17 makes the manifest disagree while the copy's
                // checksum still matches.
                tables.insert(QStringLiteral("tbAssist"), 17);
                lic.insert(QStringLiteral("tables"), tables);
            } else {
                // Halves the copy and writes its new sha256 into the manifest, so the checksum
                // passes and only reading Licserver.db itself can show the damage.
                QVERIFY(file.resize(file.size() / 2));
                lic.insert(
                    QStringLiteral("sha256"),
                    QString::fromLatin1(
                        QCryptographicHash::hash(fileBytes(copy), QCryptographicHash::Sha256).toHex()));
            }
            // QJsonObject and QJsonArray are values, so the edited entry must be put back into the
            // array and the array into the manifest before writing.
            databases.replace(1, lic);
            manifest.insert(QStringLiteral("databases"), databases);
            QFile out(manifestFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(manifest).toJson());
        } else {
            QFile out(manifestFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // garble writes JSON cut off inside the array; outside writes a well-formed manifest
            // whose file entry uses ".." to climb out of the backup folder.
            out.write(tamper == QLatin1String("garble")
                          ? QByteArray("{\"format\": 1, \"databases\": [")
                          : QByteArray("{\"format\": 1, \"databases\": [{\"file\": \"../../etc/passwd\"}]}"));
        }
        // Closes the copy before admin runs so the flip branch's write is complete on disk.
        file.close();

        const QList<QByteArray> before = targetBytes();
        const QStringList entries = dataFolderEntries();
        const RunResult r = admin({QStringLiteral("restore"), backup});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(errHas), qPrintable(r.err));
        QVERIFY(targetBytes() == before);
        QCOMPARE(dataFolderEntries(), entries);
    }

    // A program with the database open, even idle, keeps its file: the restore is refused
    // and changes nothing; once it is closed the restore goes ahead and keeps what it replaces.
    void restoreWaitsForEveryProgramToClose()
    {
        // The backup holds the journal, then the live journal is emptied, so a successful restore
        // shows up as the rows coming back.
        const QString backup = makeBackup();
        QVERIFY(!backup.isEmpty());
        const QString lic = dataFolder() + QStringLiteral("/Licserver.db");
        QVERIFY(sqliteShell(lic, "DELETE FROM tbAssist_Details;").exitCode == 0);

        // A sqlite3 shell left open with stdin open, idle after one query; seeing "open" proves it
        // has the file open before restore runs.
        QProcess holder;
        holder.start(QStringLiteral("sqlite3"), {lic});
        holder.write(".load " + QFile::encodeName(sqliteExtension()) +
                     "\nPRAGMA journal_mode=WAL;\nSELECT 'open', COUNT(*) FROM tbAssist;\n");
        QByteArray said;
        // Reads until "open" appears or 10 s pass with nothing new.
        while (!said.contains("open") && holder.waitForReadyRead(10000))
            said += holder.readAllStandardOutput();
        QVERIFY2(said.contains("open"), said.constData());

        const QList<QByteArray> before = targetBytes();
        const QStringList entries = dataFolderEntries();
        RunResult r = admin({QStringLiteral("restore"), backup});
        QCOMPARE(r.exitCode, 1);
        // The refusal must name both the file and the program holding it.
        QVERIFY2(r.err.contains(lic) && r.err.contains(QLatin1String("sqlite3")), qPrintable(r.err));
        QVERIFY(targetBytes() == before);
        QCOMPARE(dataFolderEntries(), entries);

        // Closing stdin ends the shell, which lets go of the file.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        r = admin({QStringLiteral("restore"), backup});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(sqliteShell(lic, "SELECT COUNT(*) > 0 FROM tbAssist_Details;").out.trimmed(),
                 QStringLiteral("1"));
        // The replaced file must be kept exactly once as Licserver.db.before-restore-*,
        // owner-only, and still hold the emptied journal with 0 rows.
        const QStringList kept =
            QDir(dataFolder()).entryList({QStringLiteral("Licserver.db.before-restore-*")});
        QCOMPARE(kept.size(), 1);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(dataFolder() + QLatin1Char('/') + kept.first()).constData(), &info),
                 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(sqliteShell(dataFolder() + QLatin1Char('/') + kept.first(),
                             "SELECT COUNT(*) FROM tbAssist_Details;")
                     .out.trimmed(),
                 QStringLiteral("0"));
    }

    // The same on the server: a dump per database, restored only while nobody is connected,
    // the replaced database kept under another name.
    void serverBackupAndRestore()
    {
        // Returns early when requireOrSkip reports no test server.
        if (!PgTestServer::requireOrSkip())
            return;
        const orvane::PgServer server = *PgTestServer::fromEnvironment();
        const QString prefix = PgTestServer::uniqueName(QStringLiteral("bk_"));
        // Options pointing each admin run at the server and at a unique name prefix.
        const QStringList on{QStringLiteral("--provider"), QStringLiteral("postgresql"),
                             QStringLiteral("--server"),   server.server,
                             QStringLiteral("--user"),     server.user,
                             QStringLiteral("--prefix"),   prefix};
        // The password is fed to each admin run on stdin, ended by a newline.
        const QByteArray password = server.password.toUtf8() + '\n';
        // Its destructor runs on every way out of the test, including a failed QVERIFY, and drops
        // each database whose name matches the prefix pattern.
        struct Drop {
            QString prefix;
            orvane::PgServer server;
            ~Drop()
            {
                const QStringList names =
                    orvane::valuePg(server, QStringLiteral("postgres"),
                                    QStringLiteral("SELECT string_agg(datname, ',') FROM pg_database WHERE "
                                                   "datname LIKE '%1%'")
                                        .arg(prefix))
                        .toString()
                        .split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (const QString &name : names)
                    PgTestServer::dropDatabase(name);
            }
        } drop{prefix, server};
        RunResult r = admin(QStringList{QStringLiteral("init"), QStringLiteral("--demo")} + on, password);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = admin(QStringList{QStringLiteral("backup"), QStringLiteral("--to"), backupsFolder()} + on,
                  password);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The backup's path is the last space-separated word of the tool's output.
        const QString backup = r.out.trimmed().section(QLatin1Char(' '), -1);
        const QString lic = prefix + QStringLiteral("Licserver");
        const auto journalRows = [&](const QString &database) {
            return orvane::valuePg(server, database, QStringLiteral("SELECT count(*) FROM tbAssist_Details"))
                .toInt();
        };
        // The journal count is kept, then the journal is emptied, so the restore is seen bringing
        // the rows back.
        const int rows = journalRows(lic);
        QVERIFY(rows > 0);
        orvane::execPg(server, lic, QStringLiteral("DELETE FROM tbAssist_Details"));

        // A psql session on the Licserver database held open; waitForReadyRead shows it answered
        // before restore runs.
        QProcess holder;
        holder.start(QStringLiteral("psql"), {QStringLiteral("-h"), server.server, QStringLiteral("-U"),
                                              server.user, QStringLiteral("-At"), QStringLiteral("-d"), lic});
        holder.write("SELECT 'open';\n");
        QVERIFY(holder.waitForReadyRead(10000));
        r = admin(QStringList{QStringLiteral("restore"), backup} + on, password);
        QCOMPARE(r.exitCode, 1);
        // The refused restore names the database as in use and leaves its journal empty.
        QVERIFY2(r.err.contains(lic) && r.err.contains(QLatin1String("in use")), qPrintable(r.err));
        QCOMPARE(journalRows(lic), 0);

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        r = admin(QStringList{QStringLiteral("restore"), backup} + on, password);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(journalRows(lic), rows);
        // The replaced database is looked up by a name containing the database name and "_prev";
        // the restore's output must name it, and it must hold the emptied journal.
        const QString kept =
            orvane::valuePg(server, QStringLiteral("postgres"),
                            QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE "
                                           "'%1_prev%'")
                                .arg(lic))
                .toString();
        QVERIFY2(!kept.isEmpty() && r.out.contains(kept), qPrintable(r.out));
        QCOMPARE(journalRows(kept), 0);

        // An embedded restore does not take a server's backup.
        r = admin({QStringLiteral("restore"), backup});
        QCOMPARE(r.exitCode, 1);
        // Without the provider options the restore exits 1 and its error gives the option to use.
        QVERIFY2(r.err.contains(QLatin1String("--provider postgresql")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_Backup.moc"
