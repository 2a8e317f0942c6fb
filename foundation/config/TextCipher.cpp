#include "foundation/config/TextCipher.h"

#include "foundation/config/ConfigStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

const QString kStoredPrefix = QStringLiteral("v1:");
constexpr qsizetype kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacBytes = crypto_secretbox_MACBYTES;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Key bytes that are wiped when they go out of scope.
class Key {
public:
    Key() = default;
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    ~Key() { sodium_memzero(m_bytes, sizeof m_bytes); }
    unsigned char *data() { return m_bytes; }

private:
    unsigned char m_bytes[kKeyBytes] = {};
};

bool readKey(const QString &path, Key &key)
{
    QFile file(path);
    // Unbuffered: the key should not linger in a read buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    char extra = 0;
    return file.read(reinterpret_cast<char *>(key.data()), kKeyBytes) == kKeyBytes &&
           file.read(&extra, 1) == 0;
}

bool createKeyFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray target = QFile::encodeName(path);
    QByteArray scratch = target + ".XXXXXX";
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0)
        return false;
    Key key;
    randombytes_buf(key.data(), kKeyBytes);
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::write(fd, key.data(), kKeyBytes) == kKeyBytes &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // link() never replaces: when two programs race, both keep the key that landed first.
    ok = ok && (::link(scratch.constData(), target.constData()) == 0 || errno == EEXIST);
    ::unlink(scratch.constData());
    return ok;
}

bool loadKey(Key &key, bool createWhenMissing)
{
    const QString path = CipherKeyFile();
    if (path.isEmpty())
        return false;
    if (readKey(path, key))
        return true;
    // A damaged or unreadable key is never replaced: that would orphan every stored secret.
    if (!createWhenMissing || QFileInfo::exists(path))
        return false;
    return createKeyFile(path) && readKey(path, key);
}

} // namespace

QString CipherKeyFile()
{
    const QString configured = qEnvironmentVariable("ORVANE_KEY_FILE");
    if (!configured.isEmpty())
        return configured;
    const QString base = SpecialFolder(kFolderCommonAppData);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Nextrel Software/orvane.key");
}

QString EncipherText(const QString &plain)
{
    if (plain.isEmpty() || !sodiumReady())
        return QString();
    Key key;
    if (!loadKey(key, true))
        return QString();
    QByteArray message = plain.toUtf8();
    QByteArray box(kNonceBytes + kMacBytes + message.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(out, kNonceBytes);
    crypto_secretbox_easy(out + kNonceBytes, reinterpret_cast<const unsigned char *>(message.constData()),
                          message.size(), out, key.data());
    sodium_memzero(message.data(), message.size());
    return kStoredPrefix + QString::fromLatin1(box.toBase64());
}

QString DecipherText(const QString &stored)
{
    if (!stored.startsWith(kStoredPrefix) || !sodiumReady())
        return QString();
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(kStoredPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < kNonceBytes + kMacBytes)
        return QString();
    Key key;
    if (!loadKey(key, false))
        return QString();
    const auto *box = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    QByteArray message(decoded.decoded.size() - kNonceBytes - kMacBytes, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), box + kNonceBytes,
                                   decoded.decoded.size() - kNonceBytes, box, key.data()) != 0)
        return QString();
    const QString plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), message.size());
    return plain;
}

} // namespace orvane
