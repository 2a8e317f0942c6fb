/*
 * Enciphers and deciphers short texts with libsodium's secretbox, using a key held in a file that
 * CipherKeyFile names for the machine or for the user. loadKey reads that file through readKey
 * and, only when its caller allows, makes it first with createKeyFile, which writes a scratch file
 * and links it into place. EncipherText stores a random nonce, then the MAC and the ciphertext, as
 * base64 after a prefix that names the key, and DecipherText picks the key back from that prefix.
 * Key bytes live only in Key objects, which wipe themselves, and sodiumReady must succeed before
 * any libsodium call.
 */
#include "foundation/config/TextCipher.h"

#include "foundation/config/ConfigStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// The stored form names its key.
const QString kMachinePrefix = QStringLiteral("v1:");
const QString kUserPrefix = QStringLiteral("u1:");
// Process-wide and read when a machine key file is made and in the error text; setMachineKeyGroup
// changes it, so it must be set before createKeyFile runs to take effect.
QString g_keyGroup = QStringLiteral("orvane");
constexpr qsizetype kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacBytes = crypto_secretbox_MACBYTES;

bool sodiumReady()
{
    // A function-local static: sodium_init runs once, on the first call, and its result is kept,
    // so a failed start is not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Key bytes that are wiped when they go out of scope.
class Key {
public:
    Key() = default;
    // No copies, so no unwiped duplicate of the key bytes can exist.
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    ~Key() { sodium_memzero(m_bytes, sizeof m_bytes); }
    unsigned char *data() { return m_bytes; }

private:
    unsigned char m_bytes[kKeyBytes] = {};
};

void say(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
}

enum class KeyRead { Ok, Missing, Failed };

KeyRead readKey(const QString &path, Key &key, QString *problem)
{
    QFile file(path);
    // Unbuffered: the key should not linger in a read buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // Missing only when the open failed and the file is absent; any other failure is Failed,
        // so loadKey never makes a key over a file it merely could not read.
        if (!QFileInfo::exists(path))
            return KeyRead::Missing;
        say(problem, QStringLiteral("cannot read the key file %1: %2%3")
                         .arg(path, file.errorString(),
                              file.error() == QFileDevice::PermissionsError
                                  ? QStringLiteral(" (an administrator adds this account to the group %1)")
                                        .arg(g_keyGroup)
                                  : QString()));
        return KeyRead::Failed;
    }
    char extra = 0;
    // The key must be exactly kKeyBytes long: the one-byte read returning 0 proves the end of the
    // file, so a file one byte short or one byte long is Failed.
    if (file.read(reinterpret_cast<char *>(key.data()), kKeyBytes) == kKeyBytes && file.read(&extra, 1) == 0)
        return KeyRead::Ok;
    say(problem, QStringLiteral("the key file %1 is damaged (it must hold exactly %2 bytes)")
                     .arg(path)
                     .arg(kKeyBytes));
    return KeyRead::Failed;
}

bool createKeyFile(const QString &path, CipherKey which, QString *problem)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Only a folder this call made is narrowed to its owner, and only for the user's key; an
    // existing folder keeps its rights.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder) && which == CipherKey::User)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The machine key is for every technician: the group reads it. Without the group it
    // stays the owner's, as before; never readable by everyone.
    const group *readers =
        which == CipherKey::Machine ? ::getgrnam(QFile::encodeName(g_keyGroup).constData()) : nullptr;
    // With the group present the machine key ends up 0640; otherwise, and always for the user's
    // key, 0600.
    const mode_t mode = readers ? S_IRUSR | S_IWUSR | S_IRGRP : S_IRUSR | S_IWUSR;
    const QByteArray target = QFile::encodeName(path);
    QByteArray scratch = target + ".XXXXXX";
    // mkstemp makes a unique 0600 file beside the target, so link below stays on the same file
    // system.
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0) {
        say(problem, QStringLiteral("cannot create the key file %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    Key key;
    randombytes_buf(key.data(), kKeyBytes);
    // Owner and group are set before the key is written, so it is never readable by others.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              (!readers || ::fchown(fd, uid_t(-1), readers->gr_gid) == 0) && ::fchmod(fd, mode) == 0 &&
              ::write(fd, key.data(), kKeyBytes) == kKeyBytes && ::fsync(fd) == 0;
    // A failed close also fails the creation, even when every write succeeded.
    ok = ::close(fd) == 0 && ok;
    // link() never replaces: when two programs race, both keep the key that landed first.
    ok = ok && (::link(scratch.constData(), target.constData()) == 0 || errno == EEXIST);
    // Saved before unlink, which may change errno.
    const int failure = errno;
    ::unlink(scratch.constData());
    if (!ok)
        say(problem, QStringLiteral("cannot create the key file %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(failure))));
    return ok;
}

bool loadKey(Key &key, CipherKey which, bool createWhenMissing, QString *problem)
{
    const QString path = CipherKeyFile(which);
    if (path.isEmpty()) {
        say(problem, QStringLiteral("no folder is known for the key file"));
        return false;
    }
    switch (readKey(path, key, problem)) {
    case KeyRead::Ok:
        return true;
    case KeyRead::Failed:
        // A damaged or unreadable key is never replaced: that would orphan every stored secret.
        return false;
    case KeyRead::Missing:
        break;
    }
    if (!createWhenMissing) {
        say(problem,
            which == CipherKey::Machine
                ? QStringLiteral("the key file %1 does not exist (create it with \"orvane-admin key "
                                 "create\"; a new key cannot read values enciphered with an earlier one)")
                      .arg(path)
                : QStringLiteral("the key file %1 does not exist").arg(path));
        return false;
    }
    // Read back rather than kept from createKeyFile, so when another program linked its key first,
    // that key is the one used.
    return createKeyFile(path, which, problem) && readKey(path, key, problem) == KeyRead::Ok;
}

} // namespace

QString CipherKeyFile(CipherKey key)
{
    if (key == CipherKey::User) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // For example "<config>/vantora/orvane-user.key"; an unknown config folder gives an empty
        // path, which loadKey reports.
        return config.isEmpty() ? QString() : config + QStringLiteral("/vantora/orvane-user.key");
    }
    // The environment variable overrides the common folder for the machine key only.
    const QString configured = qEnvironmentVariable("ORVANE_KEY_FILE");
    if (!configured.isEmpty())
        return configured;
    const QString base = SpecialFolder(kFolderCommonAppData);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Nextrel Software/orvane.key");
}

QString MachineKeyGroup()
{
    return g_keyGroup;
}

void setMachineKeyGroup(const QString &group)
{
    g_keyGroup = group;
}

std::optional<QString> EncipherText(const QString &plain, QString *problem, CipherKey which)
{
    // An empty text needs no key, so it never fails even when no key exists.
    if (plain.isEmpty())
        return QString();
    if (!sodiumReady()) {
        say(problem, QStringLiteral("the cipher library could not start"));
        return std::nullopt;
    }
    Key key;
    // A new machine key would leave every value enciphered before unreadable: it is made
    // on purpose only. The user's own key protects nothing but that user's remembered login.
    if (!loadKey(key, which, which == CipherKey::User, problem))
        return std::nullopt;
    QByteArray message = plain.toUtf8();
    // Nonce, then MAC, then ciphertext as long as the message: a 5-byte password gives 24 + 16 + 5
    // = 45 bytes, 60 base64 characters, 63 with the prefix.
    QByteArray box(kNonceBytes + kMacBytes + message.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(box.data());
    // A fresh nonce each call, so the same text enciphers differently every time.
    randombytes_buf(out, kNonceBytes);
    crypto_secretbox_easy(out + kNonceBytes, reinterpret_cast<const unsigned char *>(message.constData()),
                          message.size(), out, key.data());
    // The UTF-8 copy of the plain text is wiped once enciphered.
    sodium_memzero(message.data(), message.size());
    return (which == CipherKey::User ? kUserPrefix : kMachinePrefix) + QString::fromLatin1(box.toBase64());
}

bool CreateCipherKey(CipherKey which, QString *problem)
{
    const QString path = CipherKeyFile(which);
    if (path.isEmpty()) {
        say(problem, QStringLiteral("no folder is known for the key file"));
        return false;
    }
    if (!sodiumReady()) {
        say(problem, QStringLiteral("the cipher library could not start"));
        return false;
    }
    // Even a damaged file is refused here; CreateCipherKey never replaces a key file.
    if (QFileInfo::exists(path)) {
        say(problem, QStringLiteral("the key file %1 already exists").arg(path));
        return false;
    }
    Key key;
    return createKeyFile(path, which, problem) && readKey(path, key, problem) == KeyRead::Ok;
}

QString CipherKeyProblem(CipherKey which)
{
    if (!sodiumReady())
        return QStringLiteral("the cipher library could not start");
    Key key;
    QString problem;
    // createWhenMissing is false, so checking a key never makes one.
    return loadKey(key, which, false, &problem) ? QString() : problem;
}

bool IsEnciphered(const QString &stored, CipherKey which)
{
    // Looks at the prefix only; whether the value deciphers is not checked.
    return stored.startsWith(which == CipherKey::User ? kUserPrefix : kMachinePrefix);
}

std::optional<QString> DecipherText(const QString &stored, QString *problem)
{
    if (stored.isEmpty())
        return QString();
    const bool user = stored.startsWith(kUserPrefix);
    // The prefix alone picks the key, so a text with neither prefix is refused before any key is
    // read.
    if (!user && !stored.startsWith(kMachinePrefix)) {
        say(problem, QStringLiteral("the stored value is not an enciphered text"));
        return std::nullopt;
    }
    if (!sodiumReady()) {
        say(problem, QStringLiteral("the cipher library could not start"));
        return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(kMachinePrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A box must hold at least the nonce and the MAC; one of exactly that size deciphers to an
    // empty text.
    if (!decoded || decoded.decoded.size() < kNonceBytes + kMacBytes) {
        say(problem, QStringLiteral("the stored value is damaged"));
        return std::nullopt;
    }
    Key key;
    if (!loadKey(key, user ? CipherKey::User : CipherKey::Machine, false, problem))
        return std::nullopt;
    const auto *box = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    QByteArray message(decoded.decoded.size() - kNonceBytes - kMacBytes, Qt::Uninitialized);
    // The MAC is checked before anything is written out: a wrong key or any altered byte gives a
    // non-zero result and no plain text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), box + kNonceBytes,
                                   decoded.decoded.size() - kNonceBytes, box, key.data()) != 0) {
        say(problem, QStringLiteral("the stored value was enciphered with another key or is damaged"));
        return std::nullopt;
    }
    const QString plain = QString::fromUtf8(message);
    // The decrypted bytes are wiped after the conversion to text.
    sodium_memzero(message.data(), message.size());
    return plain;
}

} // namespace orvane
