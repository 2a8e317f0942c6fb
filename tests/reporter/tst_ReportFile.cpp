/*
 * Tests how `ReportFile` stores error reports, how text converts to and from Cp1252, and how
 * `UploadMessage` builds and splits upload messages. `init` and `cleanup` give each test function
 * its own `TestEnv`; `rawFile` and `scratchFiles` read the standard report file's bytes and any
 * `*.tmp` left in its folder. `record` varies only the description, so tests name a record by that
 * tag, and `removeRecords` matches by content. Every failure case must leave the file's bytes
 * unchanged and no scratch file behind.
 */
#include "foundation/platform/Cp1252.h"
#include "reporter/ReportFile.h"
#include "reporter/UploadMessage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

class TestReportFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstReportMakesFolderAndOneRecord();
    void laterReportsComeLast();
    void lineBreaksKeepTheRecordOnEightLines_data();
    void lineBreaksKeepTheRecordOnEightLines();
    void appendAfterALastLineWithoutItsEnd();
    void folderIsMadeWithItsParents_data();
    void folderIsMadeWithItsParents();
    void unreadableFileKeepsSavedRecords();
    void writeFailureKeepsTheFile_data();
    void writeFailureKeepsTheFile();
    void removeRecordsByContent_data();
    void removeRecordsByContent();
    void brokenLinesGoToQuarantine_data();
    void brokenLinesGoToQuarantine();
    void quarantineKeepsWhatItHeldAndTheFileMode();

    void splitLines_data();
    void splitLines();
    void codePage_data();
    void codePage();
    void codePageRoundTripsEveryByte();

    void messageHasSevenTerminatedFields();
    void splitter_data();
    void splitter();

private:
    // Six fields, all fixed except the description; two records with the same tag have equal
    // content.
    ReportRecord record(const QString &description) const;
    QByteArray rawFile() const;
    // Any `*.tmp` left in the report folder means a write did not clean up after itself; every
    // test that calls this expects none.
    QStringList scratchFiles() const;

    std::unique_ptr<test::TestEnv> m_env;
};

// A fresh `TestEnv` per test function, released in `cleanup`; `firstReportMakesFolderAndOneRecord`
// relies on the report folder not existing yet.
void TestReportFile::init()
{
    m_env = std::make_unique<test::TestEnv>();
}

void TestReportFile::cleanup()
{
    m_env.reset();
}

ReportRecord TestReportFile::record(const QString &description) const
{
    return {QStringLiteral("OrvaneManager"),
            QStringLiteral("Pedidos"),
            QStringLiteral("frmPedido"),
            QStringLiteral("Command1_Click"),
            description,
            QStringLiteral("2024-03-05 14:07")};
}

QByteArray TestReportFile::rawFile() const
{
    QFile f(ReportFile::standard().path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TestReportFile::scratchFiles() const
{
    return QDir(ReportFile::standard().folder()).entryList({QStringLiteral("*.tmp")}, QDir::Files);
}

void TestReportFile::firstReportMakesFolderAndOneRecord()
{
    const ReportFile file = ReportFile::standard();
    QVERIFY(!QDir(file.folder()).exists());

    QCOMPARE(file.append(record(QStringLiteral("Divisão por zero"))).outcome, ReportFile::Outcome::Done);

    QVERIFY(QDir(file.folder()).exists());
    QCOMPARE(QDir(file.folder()).dirName(), QStringLiteral("Deri07"));
    // A record begins with an empty line, then the marker, then the six fields, each ended by CR
    // LF; the non-ASCII letter is written as one Cp1252 byte.
    QCOMPARE(rawFile(), QByteArray("\r\n--- Error Report ---\r\nOrvaneManager\r\nPedidos\r\nfrmPedido\r\n"
                                   "Command1_Click\r\nDivis\xe3o por zero\r\n2024-03-05 14:07\r\n"));
    QCOMPARE(scratchFiles(), QStringList());
}

void TestReportFile::laterReportsComeLast()
{
    const ReportFile file = ReportFile::standard();
    file.append(record(QStringLiteral("first")));
    file.append(record(QStringLiteral("second")));
    const QStringList lines = file.readLines().value();
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.at(6), QStringLiteral("first"));
    QCOMPARE(lines.at(14), QStringLiteral("second"));
    QCOMPARE(lines.at(9), ReportRecord::kMarker);
}

void TestReportFile::lineBreaksKeepTheRecordOnEightLines_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("stored");
    // Each line break, CR LF counting as one, becomes a single space; in the last row the CR LF
    // and two LFs leave one inner and two trailing spaces.
    QTest::newRow("LF") << "a\nb"
                        << "a b";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a b";
    QTest::newRow("CR") << "a\rb"
                        << "a b";
    QTest::newRow("several, trailing") << "SQL:\r\nSELECT 1\n\n"
                                       << "SQL: SELECT 1  ";
}

void TestReportFile::lineBreaksKeepTheRecordOnEightLines()
{
    QFETCH(QString, description);
    QFETCH(QString, stored);
    ReportRecord r = record(description);
    r.procedure = QStringLiteral("Fill\nAssist");
    const ReportFile file = ReportFile::standard();
    file.append(r);
    const QStringList lines = file.readLines().value();
    QCOMPARE(lines.size(), ReportRecord::kLineCount);
    QCOMPARE(lines.at(5), QStringLiteral("Fill Assist"));
    QCOMPARE(lines.at(6), stored);
}

void TestReportFile::appendAfterALastLineWithoutItsEnd()
{
    const ReportFile file = ReportFile::standard();
    QVERIFY(QDir().mkpath(file.folder()));
    QFile f(file.path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Dropping the final CR LF leaves the last line unended; `append` must end it first, or the
    // new record's empty first line would join the old date line.
    f.write(ReportFile::encodeLines(record(QStringLiteral("old")).fileLines()).chopped(2));
    f.close();
    file.append(record(QStringLiteral("new")));
    const QStringList lines = file.readLines().value();
    QCOMPARE(lines, record(QStringLiteral("old")).fileLines() + record(QStringLiteral("new")).fileLines());
}

void TestReportFile::folderIsMadeWithItsParents_data()
{
    QTest::addColumn<QString>("existing"); // below the test's root; "" makes nothing first
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("made");
    // A new account has no data folder at all yet.
    QTest::newRow("every parent missing") << ""
                                          << "home/.local/share/orvane/Deri07" << true;
    // A file named "home" stops the folder chain, so `append` must report `NoFolder` with a reason
    // and write nothing.
    QTest::newRow("a parent that is a file") << "home"
                                             << "home/.local/Deri07" << false;
}

void TestReportFile::folderIsMadeWithItsParents()
{
    QFETCH(QString, existing);
    QFETCH(QString, folder);
    QFETCH(bool, made);
    // An empty file is made at `existing` to block that path.
    if (!existing.isEmpty()) {
        QFile file(m_env->root() + QLatin1Char('/') + existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ReportFile file(m_env->root() + QLatin1Char('/') + folder);

    const ReportFile::Result result = file.append(record(QStringLiteral("x")));

    QCOMPARE(result.outcome, made ? ReportFile::Outcome::Done : ReportFile::Outcome::NoFolder);
    QCOMPARE(file.readLines().value_or(QStringList()).size(), made ? ReportRecord::kLineCount : 0);
    if (!made) {
        QVERIFY(!result.why.isEmpty());
        return;
    }
    // Reports may quote customer data: every folder made for them is the user's alone.
    for (QString part = folder; !part.isEmpty();
         part = QFileInfo(part).path() == QLatin1String(".") ? QString() : QFileInfo(part).path()) {
        // The walk goes from the folder up through each parent relative to the root, stopping at
        // "."; for the first row that is five folders, each of which must have mode 0700.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(m_env->root() + QLatin1Char('/') + part).constData(), &st), 0);
        QVERIFY2((st.st_mode & 07777) == 0700,
                 qPrintable(part + QStringLiteral(" %1").arg(st.st_mode, 0, 8)));
    }
}

void TestReportFile::unreadableFileKeepsSavedRecords()
{
    // Root ignores permission bits, so the file would stay readable and the case could not happen.
    if (geteuid() == 0)
        QSKIP("file permissions do not bind root");
    const ReportFile file = ReportFile::standard();
    file.append(record(QStringLiteral("saved")));
    const QByteArray before = rawFile();
    // With write permission only, `append` cannot read the saved records, so it must fail with
    // `NotWritten` rather than write over them.
    QFile::setPermissions(file.path(), QFileDevice::WriteOwner);

    QCOMPARE(file.append(record(QStringLiteral("new"))).outcome, ReportFile::Outcome::NotWritten);

    // Read permission is restored so `rawFile` can compare the bytes.
    QFile::setPermissions(file.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(rawFile(), before);
}

void TestReportFile::writeFailureKeepsTheFile_data()
{
    QTest::addColumn<bool>("removing");
    QTest::newRow("append") << false;
    QTest::newRow("removal of a sent record") << true;
}

void TestReportFile::writeFailureKeepsTheFile()
{
    QFETCH(bool, removing);
    const ReportFile file = ReportFile::standard();
    file.append(record(QStringLiteral("A")));
    file.append(record(QStringLiteral("B")));
    const QByteArray before = rawFile();

    // Nothing longer than a few bytes fits any more.
    std::signal(SIGXFSZ, SIG_IGN);
    // The old limit is kept and restored right after the call, before any `QCOMPARE` can return
    // early and leave later tests limited.
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A 16-byte soft limit with the hard limit kept; with `SIGXFSZ` ignored, a larger write fails
    // with an error instead of ending the process.
    const rlimit small{16, saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ReportFile::Result result = removing ? file.removeRecords({record(QStringLiteral("A"))})
                                               : file.append(record(QStringLiteral("C")));
    ::setrlimit(RLIMIT_FSIZE, &saved);

    // Both the append and the removal must fail with a reason, keep the old bytes and leave no
    // scratch file.
    QCOMPARE(result.outcome, ReportFile::Outcome::NotWritten);
    QVERIFY(!result.why.isEmpty());
    QCOMPARE(rawFile(), before);
    QCOMPARE(scratchFiles(), QStringList());
}

void TestReportFile::removeRecordsByContent_data()
{
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("left"); // empty: the file is gone
    QTest::newRow("the first of three")
        << QStringList{"A", "B", "C"} << QStringList{"A"} << QStringList{"B", "C"};
    QTest::newRow("one saved after it stays")
        << QStringList{"A", "N"} << QStringList{"A"} << QStringList{"N"};
    QTest::newRow("one in the middle")
        << QStringList{"A", "B", "C"} << QStringList{"B"} << QStringList{"A", "C"};
    // The order of the sent records does not matter.
    QTest::newRow("all of them") << QStringList{"A", "B"} << QStringList{"B", "A"} << QStringList{};
    // A sent record that is not in the file is ignored, and the call still succeeds.
    QTest::newRow("already gone") << QStringList{"A"} << QStringList{"X"} << QStringList{"A"};
    // One sent copy removes one saved copy only.
    QTest::newRow("a twin stays") << QStringList{"A", "A", "B"} << QStringList{"A"} << QStringList{"A", "B"};
}

void TestReportFile::removeRecordsByContent()
{
    QFETCH(QStringList, saved);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, left);
    const ReportFile file = ReportFile::standard();
    for (const QString &tag : saved)
        file.append(record(tag));
    QList<ReportRecord> sentRecords;
    for (const QString &tag : sent)
        sentRecords << record(tag);

    QVERIFY(file.removeRecords(sentRecords).ok());

    QStringList expected;
    for (const QString &tag : left)
        expected << record(tag).fileLines();
    QCOMPARE(file.readLines().value_or(QStringList()), expected);
    // When no record is left, the file is removed rather than left empty.
    QCOMPARE(QFile::exists(file.path()), !left.isEmpty());
    QCOMPARE(scratchFiles(), QStringList());
}

void TestReportFile::brokenLinesGoToQuarantine_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("left"); // whole records left in the file
    QTest::addColumn<QByteArray>("quarantined");

    const auto bytes = [this](const char *tag) {
        return ReportFile::encodeLines(record(QString::fromLatin1(tag)).fileLines());
    };
    const QByteArray a = bytes("A"), b = bytes("B"), c = bytes("C");
    // `lines(r, n)` keeps the first n lines of `r`, each with its line end, by stepping past n LF
    // bytes.
    const auto lines = [](const QByteArray &r, int n) {
        qsizetype at = 0;
        for (int i = 0; i < n; ++i)
            at = r.indexOf('\n', at) + 1;
        return r.left(at);
    };
    const QByteArray bCutInLine = b.left(b.indexOf("B\r\n2024")); // inside the description
    // A noise line comes first, then A without its leading CR LF. A must still be read as whole
    // while the noise alone goes to quarantine.
    QTest::newRow("noise, and a record without its empty first line")
        << "ru\xedo\r\n" + a.mid(2) + b << QStringList{"B"} << QStringList{"A"} << QByteArray("ru\xedo\r\n");
    // B cut after four lines is quarantined; A and C were sent, so the file is removed.
    QTest::newRow("cut after a line, in the middle")
        << a + lines(b, 4) + c << QStringList{"A", "C"} << QStringList{} << lines(b, 4);
    // The next report's writer ended the cut line before adding its own.
    QTest::newRow("cut inside a line, in the middle")
        << a + bCutInLine + "\r\n" + c << QStringList{} << QStringList{"A", "C"} << bCutInLine + "\r\n";
    // The quarantined copy of the cut tail gets a CR LF added so it ends on a line end.
    QTest::newRow("cut inside the last record")
        << a + b.chopped(5) << QStringList{"A"} << QStringList{} << b.chopped(5) + "\r\n";
    // Seven of eight lines make no whole record, so everything is quarantined and the file is
    // removed.
    QTest::newRow("nothing whole") << lines(b, 7) << QStringList{} << QStringList{} << lines(b, 7);
    // A description equal to the marker text must not split its record, so nothing is quarantined.
    QTest::newRow("a field that reads as the marker stays whole")
        << bytes("--- Error Report ---") + c << QStringList{"C"} << QStringList{"--- Error Report ---"}
        << QByteArray();
}

void TestReportFile::brokenLinesGoToQuarantine()
{
    QFETCH(QByteArray, saved);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, left);
    QFETCH(QByteArray, quarantined);
    const ReportFile file = ReportFile::standard();
    // The saved bytes are written directly, bypassing `append`, so malformed content can be set
    // up.
    QVERIFY(QDir().mkpath(file.folder()));
    QFile f(file.path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(saved);
    f.close();
    QList<ReportRecord> sentRecords;
    for (const QString &tag : sent)
        sentRecords << record(tag);

    const ReportFile::Result result = file.removeRecords(sentRecords);

    QVERIFY2(result.ok(), qPrintable(result.why));
    QStringList expected;
    for (const QString &tag : left)
        expected << record(tag).fileLines();
    QCOMPARE(file.readLines().value_or(QStringList()), expected);
    QCOMPARE(QFile::exists(file.path()), !left.isEmpty());
    QFile q(file.quarantinePath());
    QCOMPARE(q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray(), quarantined);
    // In every row here a quarantine counts as one `setAside`, and no quarantine as zero.
    QCOMPARE(result.setAside, quarantined.isEmpty() ? 0 : 1);
    QCOMPARE(scratchFiles(), QStringList());
}

void TestReportFile::quarantineKeepsWhatItHeldAndTheFileMode()
{
    const ReportFile file = ReportFile::standard();
    file.append(record(QStringLiteral("A")));
    const auto add = [&](const QByteArray &bytes) {
        QFile f(file.path());
        QVERIFY(f.open(QIODevice::Append));
        f.write(bytes);
    };
    // A cut record is added, and the file's mode is set to 0640 so it can be traced.
    // `removeRecords({})` with nothing sent still moves the cut piece to quarantine; the noise
    // added afterwards goes there on the second call.
    add("\r\n--- Error Report ---\r\ncortado");
    QCOMPARE(::chmod(QFile::encodeName(file.path()).constData(), 0640), 0);
    QVERIFY(file.removeRecords({}).ok());
    add("ru\xedo\r\n");

    QVERIFY(file.removeRecords({record(QStringLiteral("A"))}).ok());

    QFile q(file.quarantinePath());
    QVERIFY(q.open(QIODevice::ReadOnly));
    // The quarantine file keeps its earlier content and adds the later piece after it.
    QCOMPARE(q.readAll(), QByteArray("\r\n--- Error Report ---\r\ncortado\r\nru\xedo\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file.quarantinePath()).constData(), &st), 0);
    // The quarantine file ends with the report file's mode, 0640, not a default one.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QVERIFY(!QFile::exists(file.path()));
}

void TestReportFile::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Empty text gives no lines, and a final line end adds no empty line; CR and LF alone each end
    // a line.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("CR LF ends") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("no last end") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("LF and CR alone") << "a\nb\rc" << QStringList{"a", "b", "c"};
    QTest::newRow("empty lines kept") << "\r\n\r\nx\r\n" << QStringList{"", "", "x"};
}

void TestReportFile::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ReportFile::splitLines(text), lines);
}

void TestReportFile::codePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << "Fill_Assist #1" << QByteArray("Fill_Assist #1");
    QTest::newRow("Portuguese") << "Ligação à BD" << QByteArray("Liga\xe7\xe3o \xe0 BD");
    QTest::newRow("0x80 block") << "€ – “x” …" << QByteArray("\x80 \x96 \x93x\x94 \x85");
    // Characters outside the code page become '?'; the emoji is two UTF-16 units but still gives a
    // single '?'.
    QTest::newRow("outside the page") << "a日b" << QByteArray("a?b");
    QTest::newRow("one ? per character beyond the BMP")
        << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
}

void TestReportFile::codePage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toCp1252(text), bytes);
    // The way back is checked only where nothing became '?', since '?' cannot restore the original
    // character.
    if (!bytes.contains('?'))
        QCOMPARE(fromCp1252(bytes), text);
}

// All 256 byte values must survive a round trip, so no byte read from a report file changes when
// written back.
void TestReportFile::codePageRoundTripsEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QCOMPARE(toCp1252(fromCp1252(all)), all);
}

void TestReportFile::messageHasSevenTerminatedFields()
{
    // Time, user and the record's first five fields, each followed by '#'; the record's own date
    // is not sent, and line breaks stay as they are.
    const QString m = UploadMessage::build(QStringLiteral("2024-03-05 14:07:09"), QStringLiteral("ana"),
                                           record(QStringLiteral("Erro\r\nna linha")));
    QCOMPARE(m, QStringLiteral("2024-03-05 14:07:09#ana#OrvaneManager#Pedidos#frmPedido#Command1_Click#"
                               "Erro\r\nna linha#"));
}

void TestReportFile::splitter_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("beforePause"); // "message a|b|..." or "skipped N"
    QTest::addColumn<QStringList>("onPause");
    QTest::addColumn<QByteArray>("rest");

    // `m1` has a time without seconds, `m2` one with seconds and a Cp1252 byte that must be
    // decoded.
    const QByteArray m1 = "2024-01-02 10:11#ana#a#m#c#p#d#";
    const QByteArray m2 = "2024-01-02 10:12:09#rui#a#m#c#p#Liga\xe7\xe3o#";
    const QString p1 = QStringLiteral("message 2024-01-02 10:11|ana|a|m|c|p|d");
    const QString p2 = QStringLiteral("message 2024-01-02 10:12:09|rui|a|m|c|p|Ligação");
    // A message is only emitted once another message follows it or the stream is settled, since a
    // '#' inside its last field could still add more fields.
    QTest::newRow("the last message waits for the pause")
        << m1 + m2 << QStringList{p1} << QStringList{p2} << QByteArray();
    // A message with fewer than seven terminated fields stays pending even when settled.
    QTest::newRow("a message in pieces") << m1.left(20) << QStringList{} << QStringList{} << m1.left(20);
    // A field that has begun after `m1` releases `m1` on the pause, while that field stays
    // pending.
    QTest::newRow("the next message just begun")
        << m1 + "2024-01" << QStringList{} << QStringList{p1} << QByteArray("2024-01");
    // The '#' inside "5 # 3" gives that message eight fields, so it is skipped as one piece of 8;
    // the final `m1` waits for the pause.
    QTest::newRow("\"#\" inside a field skips that message only")
        << m1 + "2024-01-02 10:13#ana#a#m#c#p#5 # 3#" + m2 + m1 << QStringList{p1, "skipped 8", p2}
        << QStringList{p1} << QByteArray();
    // No field begins with a time, so on the pause the two terminated fields are skipped and the
    // unterminated "ghi" stays pending.
    QTest::newRow("noise without a time")
        << QByteArray("abc#def#ghi") << QStringList{} << QStringList{"skipped 2"} << QByteArray("ghi");
}

void TestReportFile::splitter()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, beforePause);
    QFETCH(QStringList, onPause);
    QFETCH(QByteArray, rest);
    UploadStreamSplitter s;
    s.feed(stream);
    // Takes pieces until `next` returns none; it is called first unsettled and then settled, which
    // models a pause in the stream.
    const auto drain = [&](bool settled) {
        QStringList out;
        while (const std::optional<UploadStreamSplitter::Piece> piece = s.next(settled))
            out << (piece->message ? QStringLiteral("message ") + piece->fields.join(QLatin1Char('|'))
                                   : QStringLiteral("skipped %1").arg(piece->fields.size()));
        return out;
    };
    QCOMPARE(drain(false), beforePause);
    QCOMPARE(drain(true), onPause);
    QCOMPARE(s.pending(), rest);
}

QTEST_GUILESS_MAIN(TestReportFile)
#include "tst_ReportFile.moc"
