/*
 * Exercises the text cipher. EncipherText turns text into a one-line string with a "v1:" (machine
 * key) or "u1:" (user key) prefix over base64 data. DecipherText turns it back, or returns nullopt
 * and fills a problem text. CreateCipherKey makes the machine key file, which enciphering never
 * creates by itself, while the user key is made on first use. init gives each test a fresh TestEnv
 * and a machine-key group that cannot exist, so results never depend on the host's groups; cleanup
 * restores the group name before the environment is dropped.
 */
#include "foundation/config/TextCipher.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

class TestTextCipher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void freshNonceEachTime();
    void undecipherable_data();
    void undecipherable();
    void emptyIsNotFailure();
    void otherKeyCannotDecipher();
    void keyFileMadePrivateOnce();
    void machineKeyMadeOnlyOnPurpose();
    void damagedKeyFileIsKept();
    void machineKeyReadableByItsGroup();
    void userKeyIsTheAccountsOwn();

private:
    // Created in init and reset in cleanup, so every test starts with no key files and its
    // environment changes are undone.
    std::unique_ptr<test::TestEnv> m_env;
};

void TestTextCipher::initTestCase()
{
    // The key file then lies beside the shadow file in each test's own folder.
    qunsetenv("ORVANE_KEY_FILE");
}

void TestTextCipher::init()
{
    m_env = std::make_unique<test::TestEnv>();
    // Whether this machine has a group "orvane" must not decide the outcome.
    setMachineKeyGroup(QStringLiteral("orvane-no-such-group"));
}

void TestTextCipher::cleanup()
{
    // Puts back the group name so a later test or caller does not inherit the nonexistent one.
    setMachineKeyGroup(QStringLiteral("orvane"));
    m_env.reset();
}

void TestTextCipher::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("ascii") << "segredo123";
    QTest::newRow("unicode") << "palavra-passe ção 密码 🔑";
    QTest::newRow("spaces kept") << "  a b  ";
    QTest::newRow("quotes and separators") << "O'Brien;--=:#";
    QTest::newRow("long") << QString(2000, QLatin1Char('x'));
}

void TestTextCipher::roundTrip()
{
    QFETCH(QString, plain);
    QVERIFY(CreateCipherKey());
    // value() throws if enciphering failed, so a missing key after CreateCipherKey ends the row
    // with an exception instead of comparing an empty string.
    const QString stored = EncipherText(plain).value();
    QVERIFY(stored.startsWith(QLatin1String("v1:")));
    QVERIFY(!stored.contains(plain));
    // The stored form must neither reveal the plaintext nor span more than one line.
    QVERIFY(!stored.contains(QLatin1Char('\n')) && !stored.contains(QLatin1Char('\r')));
    QCOMPARE(DecipherText(stored), plain);
}

void TestTextCipher::freshNonceEachTime()
{
    QVERIFY(CreateCipherKey());
    const QString first = EncipherText(QStringLiteral("same")).value();
    const QString second = EncipherText(QStringLiteral("same")).value();
    // Two encipherings of the same text differ, which shows a new random nonce is drawn per call,
    // yet both decipher to the same text.
    QVERIFY(first != second);
    QCOMPARE(DecipherText(first), DecipherText(second));
}

void TestTextCipher::undecipherable_data()
{
    QTest::addColumn<QString>("mutation");
    QTest::newRow("plain text") << "plain";
    QTest::newRow("prefix alone") << "prefix";
    QTest::newRow("not base64") << "garbage";
    QTest::newRow("non-latin characters") << "wide";
    QTest::newRow("shorter than nonce and tag") << "short";
    QTest::newRow("one bit flipped") << "flip";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("other version tag") << "version";
}

void TestTextCipher::undecipherable()
{
    QFETCH(QString, mutation);
    QVERIFY(CreateCipherKey());
    const QString good = EncipherText(QStringLiteral("segredo")).value();
    // Drops the three-character prefix and decodes the body, so the mutations below can damage raw
    // bytes and re-encode them.
    QByteArray box = QByteArray::fromBase64(good.mid(3).toLatin1());

    QString stored;
    if (mutation == QLatin1String("plain")) {
        stored = QStringLiteral("segredo");
    } else if (mutation == QLatin1String("prefix")) {
        stored = QStringLiteral("v1:");
    } else if (mutation == QLatin1String("garbage")) {
        stored = QStringLiteral("v1:@@not base64@@");
    } else if (mutation == QLatin1String("wide")) {
        stored = QStringLiteral("v1:密码密码");
    } else if (mutation == QLatin1String("short")) {
        // Keeps only the first 30 bytes, which this row takes to be shorter than the nonce and tag
        // together.
        stored = QStringLiteral("v1:") + QString::fromLatin1(box.left(30).toBase64());
    } else if (mutation == QLatin1String("flip")) {
        // Flipping the lowest bit of the last byte must be refused outright, never deciphered to
        // altered text.
        box[box.size() - 1] = char(box[box.size() - 1] ^ 0x01);
        stored = QStringLiteral("v1:") + QString::fromLatin1(box.toBase64());
    } else if (mutation == QLatin1String("cut")) {
        stored = QStringLiteral("v1:") + QString::fromLatin1(box.chopped(1).toBase64());
    } else {
        // The same valid body under an unknown "v2:" prefix must still be refused.
        stored = QStringLiteral("v2:") + good.mid(3);
    }
    QString problem;
    QCOMPARE(DecipherText(stored, &problem), std::nullopt);
    // Every failure also fills problem, so a caller can report why the value could not be read.
    QVERIFY(!problem.isEmpty());
}

void TestTextCipher::emptyIsNotFailure()
{
    // Nothing to hide needs no key, and an empty value reads back as empty.
    QCOMPARE(EncipherText(QString()), std::optional<QString>(QString()));
    QCOMPARE(DecipherText(QString()), std::optional<QString>(QString()));
    QVERIFY(!QFileInfo::exists(CipherKeyFile()));
}

void TestTextCipher::otherKeyCannotDecipher()
{
    QVERIFY(CreateCipherKey());
    const QString stored = EncipherText(QStringLiteral("segredo")).value();
    const QString keyFile = CipherKeyFile();

    QVERIFY(QFile::remove(keyFile));
    QString problem;
    QCOMPARE(DecipherText(stored, &problem), std::nullopt);
    QVERIFY2(problem.contains(QLatin1String("does not exist")), qPrintable(problem));
    QVERIFY2(!QFileInfo::exists(keyFile), "deciphering must not make a key");

    // A freshly created key is a new random key, so the earlier value stays unreadable even though
    // a key file exists again.
    QVERIFY(CreateCipherKey());
    QVERIFY(EncipherText(QStringLiteral("other")).has_value());
    QCOMPARE(DecipherText(stored), std::nullopt);
}

void TestTextCipher::keyFileMadePrivateOnce()
{
    const QString keyFile = CipherKeyFile();
    // The machine key lies at a fixed path below the test's own app data folder.
    QCOMPARE(keyFile, m_env->appData() + QStringLiteral("/Nextrel Software/orvane.key"));
    QVERIFY(!QFileInfo::exists(keyFile));

    QVERIFY(CreateCipherKey());
    QVERIFY(EncipherText(QStringLiteral("a")).has_value());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    // Because init set a group that does not exist, the file stays owner-only at 0600; compare the
    // 0640 case in machineKeyReadableByItsGroup.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray key = file.readAll();
    file.close();
    // The key file holds 32 raw bytes and nothing else.
    QCOMPARE(key.size(), 32);

    QVERIFY(EncipherText(QStringLiteral("b")).has_value());
    QString problem;
    // A second CreateCipherKey refuses instead of overwriting, and the bytes stay the same, so
    // values enciphered earlier remain readable.
    QVERIFY(!CreateCipherKey(CipherKey::Machine, &problem));
    QVERIFY2(problem.contains(QLatin1String("already exists")), qPrintable(problem));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), key);
}

// A new machine key would leave every value enciphered before unreadable: none is made
// behind the caller's back.
void TestTextCipher::machineKeyMadeOnlyOnPurpose()
{
    QString problem;
    QCOMPARE(EncipherText(QStringLiteral("segredo"), &problem), std::nullopt);
    QVERIFY2(problem.contains(CipherKeyFile()) && problem.contains(QLatin1String("does not exist")),
             qPrintable(problem));
    QVERIFY(!QFileInfo::exists(CipherKeyFile()));
    // CipherKeyProblem reports the missing key until one is created, and returns an empty string
    // afterwards.
    QVERIFY(!CipherKeyProblem().isEmpty());
    QVERIFY(CreateCipherKey());
    QCOMPARE(CipherKeyProblem(), QString());
}

void TestTextCipher::damagedKeyFileIsKept()
{
    QVERIFY(CreateCipherKey());
    const QString stored = EncipherText(QStringLiteral("segredo")).value();
    QFile file(CipherKeyFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Five bytes instead of 32 leaves a key of the wrong length, which the cipher reports as
    // damaged but must not replace.
    file.write("short");
    file.close();

    // A failure is not an empty text that a caller could store in place of the secret.
    QString problem;
    QCOMPARE(EncipherText(QStringLiteral("x"), &problem), std::nullopt);
    QVERIFY2(problem.contains(QLatin1String("damaged")), qPrintable(problem));
    QCOMPARE(DecipherText(stored), std::nullopt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
}

void TestTextCipher::machineKeyReadableByItsGroup()
{
    // A group this process may give files to stands in for "orvane".
    const group *own = ::getgrgid(::getegid());
    QVERIFY(own);
    setMachineKeyGroup(QString::fromLocal8Bit(own->gr_name));
    const gid_t gid = own->gr_gid;

    QVERIFY(CreateCipherKey());
    QVERIFY(EncipherText(QStringLiteral("a")).has_value());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(CipherKeyFile()).constData(), &info), 0);
    // With a group that resolves, the key becomes readable by that group (0640) and is owned by
    // it.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(info.st_gid, gid);
}

void TestTextCipher::userKeyIsTheAccountsOwn()
{
    // No CreateCipherKey call here: the user key is made on first use, and the "u1:" prefix lets
    // DecipherText pick the user key without being told.
    const QString stored = EncipherText(QStringLiteral("lembrada"), nullptr, CipherKey::User).value();
    QVERIFY(stored.startsWith(QLatin1String("u1:")));
    QCOMPARE(DecipherText(stored), std::optional<QString>(QStringLiteral("lembrada")));

    const QString keyFile = CipherKeyFile(CipherKey::User);
    // The user key lies in the configuration folder below the test root, apart from the machine
    // key's app data folder.
    QCOMPARE(keyFile, m_env->root() + QStringLiteral("/config/vantora/orvane-user.key"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    // Enciphering with the user key must not create the machine key as a side effect.
    QVERIFY2(!QFileInfo::exists(CipherKeyFile(CipherKey::Machine)), "the machine key is not needed for it");

    // Another account has another configuration folder, and no way to read it back.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Pointing XDG_CONFIG_HOME elsewhere imitates another account; the saved value is restored
    // before the check so a failing QVERIFY2 cannot leave it changed.
    qputenv("XDG_CONFIG_HOME", (m_env->root() + QStringLiteral("/other")).toLocal8Bit());
    QString problem;
    QCOMPARE(DecipherText(stored, &problem), std::nullopt);
    qputenv("XDG_CONFIG_HOME", saved);
    QVERIFY2(problem.contains(QLatin1String("does not exist")), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestTextCipher)
#include "tst_TextCipher.moc"
