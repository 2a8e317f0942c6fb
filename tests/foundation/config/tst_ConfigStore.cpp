/*
 * Checks the settings store that reads and writes registry-style values through a shadow text file
 * of KEY:name=data lines placed ahead of a registry the test environment keeps as an INI file.
 * init gives each test a fresh TestEnv and ScriptedUi and captures every ReporterClient report, so
 * cleanup fails any test that sent one. Data rows set up the shadow with prepareShadow: absent,
 * blocked by a plain file where its folder should be, or holding given bytes. They seed the
 * registry with seedRegistry, call ObterValorString, DefinirValorString, ValorString or
 * WriteRegistryValue, then compare shadowState() and the registry bytes with what the row expects.
 * The last test runs two settings_writer processes at once and checks that no entry was lost or
 * torn.
 */
#include "foundation/config/ConfigStore.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/ScriptedUi.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace orvane;

// Lets std::optional<QString> serve as a QTest data column and a QCOMPARE operand, so rows can
// tell a missing value (nullopt) from empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// K is the program's own key; kOther and kThird serve as SREF reference targets, and kNowhere has
// a root FormatarChave does not know.
const QString K = kKeyOrvane;
const QString kOther = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Other");
const QString kThird = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Third");
const QString kNowhere = QStringLiteral("HKEY_NOWHERE\\SOFTWARE");

// Shadow states besides a file with the given bytes.
const QByteArray kNoFile("<no shadow file>");
// Neither sentinel is a KEY:name=data line, so rows can list them beside real shadow bytes, and
// shadowState returns them for the matching states.
const QByteArray kBlocked("<shadow folder is a plain file>");

// Null optional: no default given, or a value expected to be missing.
const std::optional<QString> kNull;

// One shadow entry as the store writes it, UTF-8 and ended with CR LF; e.g. line(K, "Port", "1")
// gives K + ":Port=1\r\n".
QByteArray line(const QString &keyPath, const QString &valueName, const QString &data)
{
    return (keyPath + QLatin1Char(':') + valueName + QLatin1Char('=') + data).toUtf8() + "\r\n";
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, so a registry file that does not exist yet
    // is recorded as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestConfigStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void formatarChave_data();
    void formatarChave();
    void read_data();
    void read();
    void defaultRecorded_data();
    void defaultRecorded();
    void write_data();
    void write();
    void malformedPathFailsOnce_data();
    void malformedPathFailsOnce();
    void rewriteOnlyWhenChanged_data();
    void rewriteOnlyWhenChanged();
    void registryMatchesWithoutCase();
    void handWrittenRegistryFile();
    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();
    void twoWritersLoseNothing_data();
    void twoWritersLoseNothing();

private:
    // The shadow lives under the test environment's app data folder, so each test works on its own
    // files.
    QString shadowFolder() const { return m_env->appData() + QStringLiteral("/Nextrel Software"); }
    QString shadowPath() const { return shadowFolder() + QStringLiteral("/RegShadow.db"); }
    void prepareShadow(const QByteArray &state);
    QByteArray shadowState() const;
    void seedRegistry(const QStringList &triples);

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedUi> m_ui;
    // Arguments of every report ReporterClient would have sent; cleanup requires this to stay
    // empty.
    QList<QStringList> m_reports;
};

void TestConfigStore::init()
{
    m_env = std::make_unique<test::TestEnv>();
    m_ui = std::make_unique<ScriptedUi>();
    m_reports.clear();
    // Reports are collected here instead of leaving the process.
    ReporterClient::setSink([this](const QStringList &args) { m_reports << args; });
}

void TestConfigStore::cleanup()
{
    // The sink is removed before the member it appends to is destroyed with the fixture.
    ReporterClient::setSink({});
    m_ui.reset();
    m_env.reset();
    // Any report fails the test, with the first one's arguments joined by | as the message.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.value(0).join(QLatin1Char('|'))));
}

void TestConfigStore::prepareShadow(const QByteArray &state)
{
    // Absent: nothing is created at all.
    if (state == kNoFile)
        return;
    if (state == kBlocked) {
        // An empty plain file where the folder should be makes every shadow write beneath it fail.
        QFile blocker(shadowFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        return;
    }
    // The folder is made first so the file can be created; the write must take every byte or the
    // setup itself fails.
    QVERIFY(QDir().mkpath(shadowFolder()));
    QFile file(shadowPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(state), state.size());
}

QByteArray TestConfigStore::shadowState() const
{
    // Checked in the same order prepareShadow builds the states, so both sentinels round-trip.
    if (QFileInfo(shadowFolder()).isFile())
        return kBlocked;
    if (!QFileInfo::exists(shadowPath()))
        return kNoFile;
    return readAll(shadowPath());
}

void TestConfigStore::seedRegistry(const QStringList &triples)
{
    // Walks key path, value name and data in threes; a trailing one or two items are ignored.
    for (qsizetype i = 0; i + 2 < triples.size(); i += 3)
        QVERIFY(WriteRegistryValue(triples[i], triples[i + 1], triples[i + 2]));
}

void TestConfigStore::formatarChave_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<quint32>("handle");
    QTest::addColumn<QString>("subKey");
    QTest::addColumn<bool>("malformed");

    // A known HKEY_ root, matched with case, gives its handle and leaves the rest in path; an
    // unknown HKEY_ root gives 0 but is still stripped; no exact HKEY_ prefix, a trailing
    // backslash or an empty path is malformed, gives 0, leaves path as given and shows one
    // message.
    QTest::newRow("machine key") << K << 0x80000002u << "SOFTWARE\\Vantora\\Shared\\Orvane" << false;
    QTest::newRow("root alone") << "HKEY_LOCAL_MACHINE" << 0x80000002u << "" << false;
    QTest::newRow("first root") << "HKEY_CLASSES_ROOT\\x" << 0x80000000u << "x" << false;
    QTest::newRow("last root") << "HKEY_DYN_DATA\\x\\y" << 0x80000006u << "x\\y" << false;
    QTest::newRow("unknown root") << "HKEY_NOWHERE\\x" << 0u << "x" << false;
    QTest::newRow("root compared with case") << "HKEY_Local_Machine\\x" << 0u << "x" << false;
    QTest::newRow("no HKEY_ prefix") << "SOFTWARE\\Vantora" << 0u << "SOFTWARE\\Vantora" << true;
    QTest::newRow("prefix compared with case")
        << "hkey_local_machine\\x" << 0u << "hkey_local_machine\\x" << true;
    QTest::newRow("trailing backslash")
        << "HKEY_LOCAL_MACHINE\\SOFTWARE\\" << 0u << "HKEY_LOCAL_MACHINE\\SOFTWARE\\" << true;
    QTest::newRow("empty") << "" << 0u << "" << true;
}

void TestConfigStore::formatarChave()
{
    QFETCH(QString, path);
    QFETCH(quint32, handle);
    QFETCH(QString, subKey);
    QFETCH(bool, malformed);

    // Saved because FormatarChave rewrites path to the sub key through its reference, while the
    // message must show the path as given.
    const QString given = path;
    QCOMPARE(FormatarChave(path), handle);
    QCOMPARE(path, subKey);
    if (malformed) {
        QCOMPARE(m_ui->calls.size(), 1);
        QCOMPARE(m_ui->calls[0].kind, QStringLiteral("message"));
        QCOMPARE(m_ui->calls[0].text, QStringLiteral("Formato Incorrecto:\n\n") + given);
        QCOMPARE(m_ui->calls[0].title, QStringLiteral("OrvaneManager"));
    } else {
        QVERIFY(m_ui->calls.isEmpty());
    }
}

void TestConfigStore::read_data()
{
    QTest::addColumn<QByteArray>("shadow");
    QTest::addColumn<QStringList>("registry"); // key path, value name, data, ...
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("defaultValue");
    QTest::addColumn<bool>("noShadow");
    QTest::addColumn<std::optional<QString>>("expected");

    const QStringList alice{K, "username", "alice"};
    const std::optional<QString> d(QStringLiteral("d"));
    auto s = [](const QString &text) { return std::optional<QString>(text); };

    // Shadow entries win over the registry and match key and name without case; empty shadow data,
    // an empty first line or a longer value name all fall through to the registry's "alice".
    QTest::newRow("shadow entry wins")
        << line(K, "username", "bob") << alice << K << "username" << kNull << false << s("bob");
    QTest::newRow("shadow match ignores case")
        << line(K.toLower(), "USERNAME", "bob") << alice << K << "username" << kNull << false << s("bob");
    QTest::newRow("empty shadow data reads the registry")
        << line(K, "username", "") << alice << K << "username" << kNull << false << s("alice");
    QTest::newRow("empty first line hides every entry")
        << QByteArray("\r\n" + line(K, "username", "bob")) << alice << K << "username" << kNull << false
        << s("alice");
    QTest::newRow("longer value name is another entry")
        << line(K, "usernameX", "bob") << alice << K << "username" << kNull << false << s("alice");
    QTest::newRow("data may hold = and :")
        << line(K, "username", "a=b:c") << alice << K << "username" << kNull << false << s("a=b:c");
    QTest::newRow("noShadow skips the shadow")
        << line(K, "username", "bob") << alice << K << "username" << kNull << true << s("alice");
    // Peers may have written any of the three line ends; none lets one entry run into the next.
    const QByteArray entries = (K + ":Server=srv|" + K + ":username=bob|" + K + ":Port=1").toUtf8();
    // For each of CR, LF and CR LF, the same three entries are joined by that end with the last
    // left unterminated, and each must read alone.
    for (const char *end : {"\r", "\n", "\r\n"}) {
        QByteArray shadow = entries;
        shadow.replace('|', end);
        // The label comes from the end's bytes: LF alone, CR followed by a second byte for CR LF,
        // otherwise CR.
        const QByteArray name = QByteArray("line end ") + (end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
        QTest::addRow("%s, first entry", name.constData())
            << shadow << alice << K << "Server" << kNull << false << s("srv");
        QTest::addRow("%s, middle entry", name.constData())
            << shadow << alice << K << "username" << kNull << false << s("bob");
        QTest::addRow("%s, last entry, no end", name.constData())
            << shadow << alice << K << "Port" << kNull << false << s("1");
    }
    // The CR ends the first line, and the empty CR LF line after it is not a leading empty line,
    // so the entry behind it is still read.
    QTest::newRow("lone CR then empty line hides nothing after it")
        << QByteArray("A:x=1\r\r\n" + line(K, "username", "bob")) << alice << K << "username" << kNull
        << false << s("bob");
    // A registry value of SREF=<path> continues the read at the same value name under that path,
    // hop after hop; the shadow's SREF text is returned as it stands.
    QTest::newRow("reference followed")
        << kNoFile << QStringList{K, "Server", "SREF=" + kOther, kOther, "Server", "srv"} << K << "Server"
        << kNull << false << s("srv");
    QTest::newRow("references chained") << kNoFile << QStringList{K,      "Server", "SREF=" + kOther,
                                                                  kOther, "Server", "SREF=" + kThird,
                                                                  kThird, "Server", "srv"}
                                        << K << "Server" << kNull << false << s("srv");
    QTest::newRow("reference not followed in the shadow")
        << line(K, "Server", "SREF=" + kOther) << QStringList{kOther, "Server", "srv"} << K << "Server"
        << kNull << false << s("SREF=" + kOther);
    // A reference to a missing value, to itself or round a ring gives the default instead of
    // looping.
    QTest::newRow("reference to a missing value gives the default")
        << kNoFile << QStringList{K, "Server", "SREF=" + kOther, kOther, "Port", "1"} << K << "Server" << d
        << false << d;
    QTest::newRow("reference to itself gives the default")
        << kNoFile << QStringList{K, "Server", "SREF=" + K} << K << "Server" << d << false << d;
    QTest::newRow("references in a ring give the default")
        << kNoFile << QStringList{K, "Server", "SREF=" + kOther, kOther, "Server", "SREF=" + K} << K
        << "Server" << d << false << d;
    // With no default a missing value is nullopt, while an empty registry value is empty text, not
    // missing.
    QTest::newRow("absent without default is null")
        << kNoFile << QStringList{} << K << "Server" << kNull << false << kNull;
    QTest::newRow("empty registry data is not absent")
        << kNoFile << QStringList{K, "username", ""} << K << "username" << d << false << s("");
    // Leading spaces are dropped and trailing ones kept: "  abc  " reads "abc  ".
    QTest::newRow("leading spaces dropped, trailing kept")
        << kNoFile << QStringList{K, "v", "  abc  "} << K << "v" << kNull << false << s("abc  ");
    // 3499 characters fit the read buffer; 3500 do not, and the value is then treated as absent,
    // so the default comes back.
    QTest::newRow("longest data the buffer takes") << kNoFile << QStringList{K, "v", QString(3499, 'x')} << K
                                                   << "v" << d << false << s(QString(3499, 'x'));
    QTest::newRow("data too long for the buffer is absent")
        << kNoFile << QStringList{K, "v", QString(3500, 'x')} << K << "v" << d << false << d;
    // An unknown root gives empty text, not the default.
    QTest::newRow("unknown root gives empty text")
        << kNoFile << QStringList{} << kNowhere << "v" << d << false << s("");
}

void TestConfigStore::read()
{
    QFETCH(QByteArray, shadow);
    QFETCH(QStringList, registry);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, defaultValue);
    QFETCH(bool, noShadow);
    QFETCH(std::optional<QString>, expected);

    prepareShadow(shadow);
    seedRegistry(registry);
    // A read must never change the registry file, which the comparison below checks byte for byte.
    const QByteArray registryBefore = readAll(m_env->registryFile());

    QCOMPARE(ObterValorString(key, name, defaultValue, noShadow), expected);
    QVERIFY(m_ui->calls.isEmpty());
    QCOMPARE(readAll(m_env->registryFile()), registryBefore);
}

void TestConfigStore::defaultRecorded_data()
{
    QTest::addColumn<QByteArray>("shadow");
    QTest::addColumn<QStringList>("registry");
    QTest::addColumn<std::optional<QString>>("defaultValue");
    QTest::addColumn<bool>("noShadow");
    QTest::addColumn<QByteArray>("shadowAfter");

    const std::optional<QString> empty(QStringLiteral(""));
    const std::optional<QString> d(QStringLiteral("d"));
    const QStringList toOther{K, "Server", "SREF=" + kOther};

    // A value found nowhere has its default appended to an existing shadow, even with noShadow,
    // under the key the reference chain ended at; an empty entry is filled in place, a null
    // default records nothing, and no shadow file is created where none existed.
    QTest::newRow("first start records an empty default")
        << QByteArray() << QStringList{} << empty << false << line(K, "Server", "");
    QTest::newRow("appended after other entries")
        << line(K, "Port", "1") << QStringList{} << d << false
        << QByteArray(line(K, "Port", "1") + line(K, "Server", "d"));
    QTest::newRow("recorded under the reference target")
        << QByteArray() << toOther << d << false << line(kOther, "Server", "d");
    QTest::newRow("recorded also with noShadow")
        << QByteArray() << QStringList{} << d << true << line(K, "Server", "d");
    QTest::newRow("empty entry filled with the default")
        << line(K, "Server", "") << QStringList{} << d << false << line(K, "Server", "d");
    QTest::newRow("null default records nothing")
        << QByteArray() << QStringList{} << kNull << false << QByteArray();
    QTest::newRow("no shadow file, none made") << kNoFile << QStringList{} << d << false << kNoFile;
}

void TestConfigStore::defaultRecorded()
{
    QFETCH(QByteArray, shadow);
    QFETCH(QStringList, registry);
    QFETCH(std::optional<QString>, defaultValue);
    QFETCH(bool, noShadow);
    QFETCH(QByteArray, shadowAfter);

    prepareShadow(shadow);
    seedRegistry(registry);

    // Every row expects the default itself back, whether or not it was recorded.
    QCOMPARE(ObterValorString(K, QStringLiteral("Server"), defaultValue, noShadow), defaultValue);
    QCOMPARE(shadowState(), shadowAfter);
}

void TestConfigStore::write_data()
{
    QTest::addColumn<QByteArray>("shadow");
    QTest::addColumn<QStringList>("registry");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("noShadow");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("shadowAfter");
    // Null: the registry file must be left as it was.
    QTest::addColumn<std::optional<QString>>("registryAfter");

    const QStringList alice{K, "username", "alice"};
    const QByteArray bob = line(K, "username", "bob");
    auto s = [](const QString &text) { return std::optional<QString>(text); };

    // When the shadow can be written, the value goes there only and the registry is left
    // untouched, so registryAfter is null.
    QTest::newRow("first write makes the shadow, registry untouched")
        << kNoFile << alice << K << "bob" << false << true << bob << kNull;
    // A matching entry is replaced where it stands, and later entries for the same name, matched
    // without case, are dropped.
    QTest::newRow("entry replaced in its place")
        << QByteArray("A:x=1\r\n" + line(K, "username", "old") + "B:y=2\r\n") << alice << K << "bob" << false
        << true << QByteArray("A:x=1\r\n" + bob + "B:y=2\r\n") << kNull;
    QTest::newRow("new entry appended") << QByteArray("A:x=1\r\n") << alice << K << "bob" << false << true
                                        << QByteArray("A:x=1\r\n" + bob) << kNull;
    QTest::newRow("match ignores case, later duplicates dropped")
        << QByteArray(line(K.toUpper(), "USERNAME", "a") + "A:x=1\r\n" + line(K, "username", "b")) << alice
        << K << "bob" << false << true << QByteArray(bob + "A:x=1\r\n") << kNull;
    QTest::newRow("longer value name left alone")
        << line(K, "usernameX", "a") << alice << K << "bob" << false << true
        << QByteArray(line(K, "usernameX", "a") + bob) << kNull;
    // Every copied line comes back ended with CR LF whatever end it had; empty lines are kept, an
    // unterminated last line gets its end, and the new entry goes last.
    QTest::newRow("lone CR lines come back with CR LF, none lost")
        << QByteArray("A:x=1\r" + K.toUtf8() + ":username=old\rB:y=2\r") << alice << K << "bob" << false
        << true << QByteArray("A:x=1\r\n" + bob + "B:y=2\r\n") << kNull;
    QTest::newRow("mixed line ends") << QByteArray("A:x=1\rB:y=2\nC:z=3\r\n\rD:w=4") << alice << K << "bob"
                                     << false << true
                                     << QByteArray("A:x=1\r\nB:y=2\r\nC:z=3\r\n\r\nD:w=4\r\n" + bob) << kNull;
    QTest::newRow("bare LF lines come back with CR LF")
        << QByteArray("A:x=1\nB:y=2") << alice << K << "bob" << false << true
        << QByteArray("A:x=1\r\nB:y=2\r\n" + bob) << kNull;
    // Lines of other entries are copied as raw bytes, so a byte that is not valid UTF-8 survives;
    // new data is written as UTF-8.
    QTest::newRow("other lines copied byte for byte")
        << QByteArray("A:x=caf\xe9\r\n") << alice << K << "bob" << false << true
        << QByteArray("A:x=caf\xe9\r\n" + bob) << kNull;
    QTest::newRow("unicode data") << QByteArray() << alice << K << "çãé 名前" << false << true
                                  << line(K, "username", "çãé 名前") << kNull;
    // With noShadow, or a shadow folder that cannot be written, the value goes to the registry
    // instead; a missing registry key is not created and an unknown root fails, both leaving
    // everything unchanged.
    QTest::newRow("noShadow writes the registry only")
        << line(K, "username", "old") << alice << K << "bob" << true << true << line(K, "username", "old")
        << s("bob");
    QTest::newRow("shadow folder not writable: registry written")
        << kBlocked << alice << K << "bob" << false << true << kBlocked << s("bob");
    QTest::newRow("registry key missing is not made")
        << kBlocked << QStringList{kOther, "x", "1"} << K << "bob" << false << false << kBlocked << kNull;
    QTest::newRow("unknown root fails")
        << kBlocked << alice << kNowhere << "bob" << false << false << kBlocked << kNull;
    // The bare root counts as a key and can hold values.
    QTest::newRow("root alone is a key") << kBlocked << alice << "HKEY_LOCAL_MACHINE"
                                         << "bob" << false << true << kBlocked << s("bob");
    // Data holding a line break is kept out of the shadow, which stays empty, so it cannot add a
    // second line there; the registry still stores it whole.
    QTest::newRow("line break kept out of the shadow")
        << QByteArray() << alice << K << QString("x\r\n" + K + ":password=forged") << false << true
        << QByteArray() << s("x\r\n" + K + ":password=forged");
}

void TestConfigStore::write()
{
    QFETCH(QByteArray, shadow);
    QFETCH(QStringList, registry);
    QFETCH(QString, key);
    QFETCH(QString, data);
    QFETCH(bool, noShadow);
    QFETCH(bool, stored);
    QFETCH(QByteArray, shadowAfter);
    QFETCH(std::optional<QString>, registryAfter);

    prepareShadow(shadow);
    seedRegistry(registry);
    // Taken before the write, so rows with a null registryAfter can prove the file is unchanged
    // byte for byte.
    const QByteArray registryBefore = readAll(m_env->registryFile());

    QCOMPARE(DefinirValorString(key, QStringLiteral("username"), data, noShadow), stored);
    QCOMPARE(shadowState(), shadowAfter);
    if (registryAfter)
        QCOMPARE(ValorString(key, QStringLiteral("username")), registryAfter);
    else
        QCOMPARE(readAll(m_env->registryFile()), registryBefore);
    QVERIFY(m_ui->calls.isEmpty());
    // No temporary file may be left beside the shadow, whether the write succeeded or not.
    QVERIFY(!QFileInfo::exists(shadowFolder() + QStringLiteral("/TempXPTONextrel.txt")));
    QVERIFY(!QFileInfo::exists(shadowFolder() + QStringLiteral("/RegShadow.tmp")));
}

void TestConfigStore::malformedPathFailsOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no HKEY_ prefix") << "SOFTWARE\\Vantora\\Shared\\Orvane";
    QTest::newRow("trailing backslash") << QString(K + "\\");
}

void TestConfigStore::malformedPathFailsOnce()
{
    QFETCH(QString, path);
    // Even an entry the shadow holds for the path does not make it valid.
    const QByteArray shadow = line(path, "username", "bob");
    prepareShadow(shadow);
    const QString message = QStringLiteral("Formato Incorrecto:\n\n") + path;

    // A malformed path gives empty text rather than the default, with one message, even though the
    // shadow holds an entry for it.
    QCOMPARE(ObterValorString(path, QStringLiteral("username"), QStringLiteral("d")),
             std::optional<QString>(""));
    QCOMPARE(m_ui->messages(), QStringList{message});

    m_ui->clear();
    // Writing fails with the same single message, leaves the shadow bytes as they were and never
    // creates a registry file.
    QVERIFY(!DefinirValorString(path, QStringLiteral("username"), QStringLiteral("eve")));
    QCOMPARE(m_ui->messages(), QStringList{message});
    QCOMPARE(shadowState(), shadow);
    QVERIFY(!QFileInfo::exists(m_env->registryFile()));
}

void TestConfigStore::rewriteOnlyWhenChanged_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("rewritten");
    // Equal data must leave the file alone; data differing only in letter case must rewrite it.
    QTest::newRow("same data") << "bob" << false;
    QTest::newRow("only the letter case differs") << "Bob" << true;
}

void TestConfigStore::rewriteOnlyWhenChanged()
{
    QFETCH(QString, data);
    QFETCH(bool, rewritten);

    const QByteArray before = "A:x=1\r\n" + line(K, "username", "bob");
    prepareShadow(before);
    // Backdates the shadow so any rewrite shows as a new modification time; the file closes at the
    // end of the block, before the write under test.
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
    {
        QFile file(shadowPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }

    QVERIFY(DefinirValorString(K, QStringLiteral("username"), data));
    QCOMPARE(QFileInfo(shadowPath()).lastModified() != old, rewritten);
    QCOMPARE(shadowState(), QByteArray("A:x=1\r\n" + line(K, "username", data)));
}

void TestConfigStore::registryMatchesWithoutCase()
{
    // Key paths and value names match without case in the registry too: a lowercased path with
    // only its root restored finds UserName.
    seedRegistry({K, QStringLiteral("UserName"), QStringLiteral("alice")});

    QCOMPARE(ValorString(K.toLower().replace(QLatin1String("hkey_local_machine"),
                                             QLatin1String("HKEY_LOCAL_MACHINE")),
                         QStringLiteral("USERNAME")),
             std::optional<QString>(QStringLiteral("alice")));
    // Both writes go to the registry only; the first must land on the existing UserName entry
    // rather than add a second one.
    QVERIFY(DefinirValorString(K.toUpper(), QStringLiteral("username"), QStringLiteral("bob"), true));
    QVERIFY(DefinirValorString(K, QStringLiteral("Password"), QStringLiteral("p"), true));

    // One key and one value per name, spelled as first written.
    const QSettings file(m_env->registryFile(), QSettings::IniFormat);
    QCOMPARE(file.allKeys(),
             (QStringList{QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Vantora/Shared/Orvane/Password"),
                          QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Vantora/Shared/Orvane/UserName")}));
    QCOMPARE(ValorString(K, QStringLiteral("username")), std::optional<QString>(QStringLiteral("bob")));
}

void TestConfigStore::handWrittenRegistryFile()
{
    // A registry file written by hand with backslash paths as section names; the quoted SREF value
    // with doubled backslashes must still be followed to the Common key.
    QFile file(m_env->registryFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\RDIS]\n"
               "Server=callserver.local\n"
               "MSNs=1234,5678\n"
               "Port=\"SREF=HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Vantora\\\\Common\"\n"
               "\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Common]\n"
               "Port=5001\n");
    file.close();

    const auto value = [](const char *name) {
        return ObterValorString(kKeyRdis, QString::fromLatin1(name), kNull);
    };
    // Plain values read as written, the reference resolves to 5001, and a name that is absent with
    // no default gives nullopt.
    QCOMPARE(value("Server"), std::optional<QString>(QStringLiteral("callserver.local")));
    QCOMPARE(value("MSNs"), std::optional<QString>(QStringLiteral("1234,5678")));
    QCOMPARE(value("Port"), std::optional<QString>(QStringLiteral("5001")));
    QCOMPARE(value("Class"), kNull);
}

void TestConfigStore::failedWriteChangesNothing_data()
{
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<bool>("shadowLockBlocked");
    QTest::addColumn<bool>("adminSide"); // WriteRegistryValue, which makes missing keys

    // The unreadable line must make the write fail rather than be lost when the file is written
    // back.
    const QByteArray withJunk = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Orvane]\n"
                                "username=alice\n"
                                "this line is no setting\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Other]\n"
                                "x=1\n";
    QTest::newRow("registry line it cannot read") << withJunk << false << false;
    QTest::newRow("registry line it cannot read, admin side") << withJunk << false << true;
    // Read as its own key, written back as the same key as another value: the two would merge.
    QTest::newRow("registry section a rewrite would merge, admin side")
        << QByteArray("[HKEY_LOCAL_MACHINE/\\SOFTWARE\\Vantora\\Shared\\Orvane]\nusername=alice\n") << false
        << true;
    // With the shadow lock unobtainable and the registry key missing, the write has nowhere to go.
    QTest::newRow("shadow cannot be locked, registry key missing")
        << QByteArray("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Other]\nx=1\n") << true << false;
}

void TestConfigStore::failedWriteChangesNothing()
{
    QFETCH(QByteArray, registry);
    QFETCH(bool, shadowLockBlocked);
    QFETCH(bool, adminSide);

    if (shadowLockBlocked) {
        // A folder named RegShadow.lock keeps the shadow lock from being taken; in the other rows
        // the blocked shadow folder sends the write to the registry.
        prepareShadow("A:x=1\r\n" + line(K, "username", "old"));
        QVERIFY(QDir().mkpath(shadowFolder() + QStringLiteral("/RegShadow.lock")));
    } else {
        prepareShadow(kBlocked);
    }
    const QByteArray shadowBefore = shadowState();
    QFile file(m_env->registryFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(registry);
    file.close();

    const bool stored = adminSide ? WriteRegistryValue(K, QStringLiteral("username"), QStringLiteral("bob"))
                                  : DefinirValorString(K, QStringLiteral("username"), QStringLiteral("bob"));
    // Each failure must leave the registry bytes and the shadow exactly as they were.
    QVERIFY(!stored);
    QCOMPARE(readAll(m_env->registryFile()), registry);
    QCOMPARE(shadowState(), shadowBefore);
}

void TestConfigStore::twoWritersLoseNothing_data()
{
    QTest::addColumn<bool>("registryOnly");
    QTest::newRow("shadow file") << false;
    QTest::newRow("registry file") << true;
}

// Two programs saving settings at the same moment, round after round: each finds its own
// values and the other's, the stored password and the call server stay, and the file
// still parses. ORVANE_TEST_WRITER_ROUNDS runs longer by hand.
void TestConfigStore::twoWritersLoseNothing()
{
    QFETCH(bool, registryOnly);
    // 150 rounds unless the variable holds a positive number.
    const int rounds = qEnvironmentVariableIntValue("ORVANE_TEST_WRITER_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("ORVANE_TEST_WRITER_ROUNDS")
                           : 150;
    // The seeded password and call server must survive every round; each writer also checks them
    // as it goes.
    const QString password = QStringLiteral("c2MfqmL1VDG8xFKii1EetNtkuqDrjaY=");
    if (registryOnly) {
        seedRegistry({K, "password", password, kKeyRdis, "Server", "callserver.local"});
    } else {
        prepareShadow(line(K, "password", password) + line(kKeyRdis, "Server", "callserver.local"));
    }

    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Both writers start before either is waited for, so their rounds overlap; the tags a and
        // b keep their value names apart.
        writers[i].start(test::TestEnv::binaryPath(QStringLiteral("tests/settings_writer")),
                         {i == 0 ? "a" : "b", QString::number(rounds), registryOnly ? "registry" : "shadow"});
    }
    for (QProcess &p : writers) {
        // No timeout; a writer exits non-zero at the first value it finds lost, which fails the
        // exit-code check.
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    const QString filler(60, QLatin1Char('x'));
    // Each writer sets last to its own final name, so the surviving value must be one of the two.
    QStringList lasts{"a." + QString::number(rounds - 1), "b." + QString::number(rounds - 1)};
    if (registryOnly) {
        const QSettings file(m_env->registryFile(), QSettings::IniFormat);
        QCOMPARE(file.status(), QSettings::NoError);
        // Each writer stores one value per round, plus the shared last and the two seeded values;
        // e.g. 150 rounds give 300 + 1 + 2 = 303 keys.
        QCOMPARE(file.allKeys().size(), 2 * rounds + 3);
    } else {
        const QByteArray bytes = readAll(shadowPath());
        // A torn write would show as a NUL byte, a missing final CR LF, a wrong line count or a
        // line not shaped KEY:name=data.
        QVERIFY(!bytes.contains('\0'));
        QVERIFY(bytes.endsWith("\r\n"));
        const QRegularExpression entry(QStringLiteral("^HKEY_[^:\r\n]+:[^=\r\n]+=[^\r\n]*$"));
        // Splitting on LF leaves each line's CR in place; it is checked and chopped before
        // matching.
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast(); // after the last line end
        QCOMPARE(lines.size(), 2 * rounds + 3);
        for (const QByteArray &l : lines)
            QVERIFY2(l.endsWith('\r') && entry.match(QString::fromUtf8(l.chopped(1))).hasMatch(),
                     l.constData());
    }
    const auto read = [&](const QString &key, const QString &name) {
        return registryOnly ? ValorString(key, name).value_or(QString()) : ShadowRead(key, name);
    };
    QCOMPARE(read(K, "password"), password);
    QCOMPARE(read(kKeyRdis, "Server"), QStringLiteral("callserver.local"));
    QVERIFY2(lasts.contains(read(K, "last")), qPrintable(read(K, "last")));
    // Every value either writer stored must read back intact.
    for (const QString &tag : {QStringLiteral("a"), QStringLiteral("b")}) {
        for (int i = 0; i < rounds; ++i)
            QCOMPARE(read(K, tag + QLatin1Char('.') + QString::number(i)), filler + QString::number(i));
    }
}

// No QApplication is needed, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_ConfigStore.moc"
