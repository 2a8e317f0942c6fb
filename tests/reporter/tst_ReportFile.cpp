#include "foundation/platform/Cp1252.h"
#include "reporter/ReportFile.h"
#include "reporter/UploadMessage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>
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
    void missingParentFolderGivesFolderResult();
    void unreadableFileKeepsSavedRecords();
    void failedScratchKeepsSavedRecords();
    void replaceWithLeavesOnlyTheRest();

    void splitLines_data();
    void splitLines();
    void codePage_data();
    void codePage();
    void codePageRoundTripsEveryByte();

    void messageHasSevenTerminatedFields();
    void splitterCutsTheStream();

private:
    ReportRecord record(const QString &description) const;
    QByteArray rawFile() const;

    std::unique_ptr<test::TestEnv> m_env;
};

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

void TestReportFile::firstReportMakesFolderAndOneRecord()
{
    const ReportFile file = ReportFile::standard();
    QVERIFY(!QDir(file.folder()).exists());

    QCOMPARE(file.append(record(QStringLiteral("Divisão por zero"))), ReportFile::AppendResult::Appended);

    QVERIFY(QDir(file.folder()).exists());
    QCOMPARE(QDir(file.folder()).dirName(), QStringLiteral("Deri07"));
    QCOMPARE(rawFile(), QByteArray("\r\n--- Error Report ---\r\nOrvaneManager\r\nPedidos\r\nfrmPedido\r\n"
                                   "Command1_Click\r\nDivis\xe3o por zero\r\n2024-03-05 14:07\r\n"));
    QVERIFY(!QFile::exists(file.scratchPath()));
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

void TestReportFile::missingParentFolderGivesFolderResult()
{
    const ReportFile file(m_env->root() + QStringLiteral("/no-such-appdata/Deri07"));
    QCOMPARE(file.append(record(QStringLiteral("x"))), ReportFile::AppendResult::NoFolder);
}

void TestReportFile::unreadableFileKeepsSavedRecords()
{
    if (geteuid() == 0)
        QSKIP("file permissions do not bind root");
    const ReportFile file = ReportFile::standard();
    file.append(record(QStringLiteral("saved")));
    const QByteArray before = rawFile();
    QFile::setPermissions(file.path(), QFileDevice::WriteOwner);

    QCOMPARE(file.append(record(QStringLiteral("new"))), ReportFile::AppendResult::NotWritten);

    QFile::setPermissions(file.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(rawFile(), before);
}

void TestReportFile::failedScratchKeepsSavedRecords()
{
    const ReportFile file = ReportFile::standard();
    file.append(record(QStringLiteral("saved")));
    const QByteArray before = rawFile();
    // A scratch name that cannot be opened as a file, whoever runs the test.
    QVERIFY(QDir().mkdir(file.scratchPath()));

    QCOMPARE(file.append(record(QStringLiteral("new"))), ReportFile::AppendResult::NotWritten);
    QCOMPARE(rawFile(), before);
}

void TestReportFile::replaceWithLeavesOnlyTheRest()
{
    const ReportFile file = ReportFile::standard();
    file.append(record(QStringLiteral("one")));
    file.append(record(QStringLiteral("two")));
    const QStringList rest = file.readLines().value().mid(8);
    QVERIFY(file.replaceWith(rest));
    QCOMPARE(file.readLines().value(), rest);
    QVERIFY(!QFile::exists(file.scratchPath()));
}

void TestReportFile::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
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
    QTest::newRow("outside the page") << "a日b" << QByteArray("a?b");
    QTest::newRow("one ? per character beyond the BMP")
        << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
}

void TestReportFile::codePage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toCp1252(text), bytes);
    if (!bytes.contains('?'))
        QCOMPARE(fromCp1252(bytes), text);
}

void TestReportFile::codePageRoundTripsEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QCOMPARE(toCp1252(fromCp1252(all)), all);
}

void TestReportFile::messageHasSevenTerminatedFields()
{
    const QString m = UploadMessage::build(QStringLiteral("2024-03-05 14:07:09"), QStringLiteral("ana"),
                                           record(QStringLiteral("Erro\r\nna linha")));
    QCOMPARE(m, QStringLiteral("2024-03-05 14:07:09#ana#OrvaneManager#Pedidos#frmPedido#Command1_Click#"
                               "Erro\r\nna linha#"));
}

void TestReportFile::splitterCutsTheStream()
{
    UploadStreamSplitter s;
    s.feed("t1#u#a#m#c#p#d");
    QVERIFY(!s.next());
    s.feed(QByteArray("#t2#u#a#m#c#p#Liga\xe7\xe3o#t3"));
    QCOMPARE(s.next().value(), (QStringList{"t1", "u", "a", "m", "c", "p", "d"}));
    QCOMPARE(s.next().value().last(), QStringLiteral("Ligação"));
    QVERIFY(!s.next());
    QCOMPARE(s.pending(), QByteArray("t3"));
}

QTEST_GUILESS_MAIN(TestReportFile)
#include "tst_ReportFile.moc"
