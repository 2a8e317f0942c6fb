#include "foundation/config/ConfigStore.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/platform/Platform.h"
#include "foundation/platform/RegistryStore.h"
#include "foundation/services/UiService.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvane {

namespace {

struct RootKey {
    const char *name;
    quint32 handle;
};

constexpr RootKey kRoots[] = {
    {"HKEY_CLASSES_ROOT", 0x80000000},     {"HKEY_CURRENT_USER", 0x80000001},
    {"HKEY_LOCAL_MACHINE", 0x80000002},    {"HKEY_USERS", 0x80000003},
    {"HKEY_PERFORMANCE_DATA", 0x80000004}, {"HKEY_CURRENT_CONFIG", 0x80000005},
    {"HKEY_DYN_DATA", 0x80000006},
};

constexpr int kMaxReferences = 16;       // a chain that loops would never end
constexpr qsizetype kValueBuffer = 3500; // bytes, terminator included
const QString kReference = QStringLiteral("SREF=");
const QString kShadowFolder = QStringLiteral("/Nextrel Software");
const QString kShadowFile = QStringLiteral("/RegShadow.db");
const QString kShadowLock = QStringLiteral("/RegShadow.lock");
const QString kProbeFile = QStringLiteral("/TempXPTONextrel.txt");
constexpr char kLineEnd[] = "\r\n";

Procedure registryProcedure(const char *name)
{
    return Procedure{QStringLiteral("modRegistry"), QString::fromLatin1(name), ReportRule::Filtered,
                     ReportText::NumberAndDescription};
}

QString rootName(quint32 handle)
{
    for (const RootKey &root : kRoots) {
        if (root.handle == handle)
            return QString::fromLatin1(root.name);
    }
    return QString();
}

bool malformed(const QString &keyPath)
{
    return !keyPath.startsWith(QLatin1String("HKEY_")) || keyPath.endsWith(QLatin1Char('\\'));
}

void showMalformed(const QString &keyPath)
{
    ui().message(QStringLiteral("Formato Incorrecto:") + QStringLiteral("\n\n") + keyPath, MsgIcon::None,
                 QString::fromLatin1(kAppLabel));
}

// Root name and sub-key of a well-formed path.
std::pair<QString, QString> splitPath(const QString &keyPath)
{
    const qsizetype cut = keyPath.indexOf(QLatin1Char('\\'));
    if (cut < 0)
        return {keyPath, QString()};
    return {keyPath.left(cut), keyPath.mid(cut + 1)};
}

QString shadowFolder()
{
    const QString base = SpecialFolder(kFolderCommonAppData);
    return base.isEmpty() ? QString() : base + kShadowFolder;
}

QString entryPrefix(const QString &keyPath, const QString &valueName)
{
    return keyPath + QLatin1Char(':') + valueName + QLatin1Char('=');
}

bool belongs(const QByteArray &line, const QString &prefix)
{
    return QString::fromUtf8(line).startsWith(prefix, Qt::CaseInsensitive);
}

// CR LF, LF and a lone CR each end a line: peers may have written any of them, and a
// line end that is not recognised would let one entry run into the next. A line end at
// the very end adds no empty line.
QByteArrayList splitLines(const QByteArray &bytes)
{
    QByteArrayList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << bytes.mid(start, i - start);
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << bytes.mid(start);
    return lines;
}

// Lines stay as bytes so that a rewrite copies the other entries exactly as found.
std::optional<QByteArrayList> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return splitLines(bytes);
}

// Writers of the shadow file take turns on a lock file beside it: a lock on the shadow
// file itself would go away with the file at each rename, and readers need none since
// the file is only ever swapped whole. The kernel drops the lock of a writer that dies.
class ShadowLock {
public:
    explicit ShadowLock(const QString &folder)
    {
        // Read-only is enough to lock, and lets a file made by another user serve.
        m_fd =
            ::open(QFile::encodeName(folder + kShadowLock).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        int rc;
        while ((rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ShadowLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ShadowLock(const ShadowLock &) = delete;
    ShadowLock &operator=(const ShadowLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool replaceShadow(const QString &shadowPath, const QByteArrayList &lines)
{
    // A scratch file of its own, synced and renamed over the old one: another writer's
    // scratch can never mix with ours, and a crash leaves the old file whole.
    QSaveFile file(shadowPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &line : lines) {
        if (file.write(line + kLineEnd) != line.size() + 2) {
            file.cancelWriting();
            break;
        }
    }
    // On disk before the rename, or a power cut could leave an empty file under the name.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        file.cancelWriting();
    return file.commit();
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

quint32 ObterHandleChavePrincipal(const QString &rootName)
{
    quint32 handle = 0;
    guarded(registryProcedure("ObterHandleChavePrincipal"), [&] {
        for (const RootKey &root : kRoots) {
            if (rootName == QLatin1String(root.name)) {
                handle = root.handle;
                break;
            }
        }
    });
    return handle;
}

quint32 FormatarChave(QString &keyPath)
{
    quint32 handle = 0;
    guarded(registryProcedure("FormatarChave"), [&] {
        if (malformed(keyPath)) {
            showMalformed(keyPath);
            return;
        }
        auto [root, subKey] = splitPath(keyPath);
        handle = ObterHandleChavePrincipal(root);
        keyPath = subKey;
    });
    return handle;
}

std::optional<QString> ValorString(const QString &keyPath, const QString &valueName)
{
    std::optional<QString> result;
    guarded(registryProcedure("ValorString"), [&] {
        QString subKey = keyPath;
        const quint32 root = FormatarChave(subKey);
        if (root == 0) {
            result = QString(QLatin1String(""));
            return;
        }
        const std::optional<QString> data = registry::read(rootName(root), subKey, valueName);
        if (!data || data->toUtf8().size() + 1 > kValueBuffer)
            return;
        // The terminator ends the buffer, so only leading spaces are trimmed away.
        qsizetype start = 0;
        while (start < data->size() && data->at(start) == QLatin1Char(' '))
            ++start;
        result = data->mid(start);
    });
    return result;
}

std::optional<QString> ObterValorString(const QString &keyPath, const QString &valueName,
                                        const std::optional<QString> &defaultValue, bool noShadow)
{
    std::optional<QString> result;
    guarded(registryProcedure("ObterValorString"), [&] {
        // Checked before the shadow file so that a malformed path fails the same way
        // whether or not the shadow holds an entry for it.
        if (malformed(keyPath)) {
            showMalformed(keyPath);
            result = QString(QLatin1String(""));
            return;
        }
        QString path = keyPath;
        if (!noShadow) {
            const QString shadowed = ShadowRead(path, valueName);
            if (!shadowed.isEmpty()) {
                result = shadowed;
                return;
            }
        }
        result = ValorString(path, valueName);
        int followed = 0;
        while (result && result->startsWith(kReference)) {
            if (followed == kMaxReferences) {
                result.reset();
                break;
            }
            ++followed;
            path = result->mid(kReference.size());
            result = ValorString(path, valueName);
        }
        if (!result) {
            result = defaultValue;
            if (defaultValue)
                ShadowWrite(path, valueName, *defaultValue);
        }
    });
    return result;
}

bool DefinirValorString(const QString &keyPath, const QString &valueName, const QString &data, bool noShadow)
{
    bool stored = false;
    guarded(registryProcedure("DefinirValorString"), [&] {
        if (malformed(keyPath)) {
            showMalformed(keyPath);
            return;
        }
        if (!noShadow && ShadowAvailable() && ShadowWrite(keyPath, valueName, data)) {
            stored = true;
            return;
        }
        QString subKey = keyPath;
        const quint32 root = FormatarChave(subKey);
        if (root == 0)
            return;
        stored = registry::write(rootName(root), subKey, valueName, data, registry::KeyMode::Existing);
    });
    return stored;
}

QString SpecialFolder(int folderId)
{
    try {
        return SpecialFolderPath(folderId).trimmed();
    } catch (...) {
        return QString();
    }
}

QString ShadowFilePath()
{
    const QString folder = shadowFolder();
    return folder.isEmpty() ? QString() : folder + kShadowFile;
}

bool ShadowAvailable()
{
    try {
        const QString folder = shadowFolder();
        if (folder.isEmpty())
            return false;
        const QString path = folder + kShadowFile;
        if (!QFileInfo::exists(path))
            QDir().mkpath(folder);
        // The probe has one name for every program: two probing at once would delete each
        // other's and each take the folder for read-only.
        const ShadowLock lock(folder);
        if (!lock.held() || !FolderWritable(folder))
            return false;
        if (QFileInfo::exists(path))
            return true;
        QFile file(path);
        // NewOnly: a file that another program made meanwhile is kept, not emptied.
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || QFileInfo::exists(path);
    } catch (...) {
        return false;
    }
}

QString ShadowRead(const QString &keyPath, const QString &valueName)
{
    try {
        const QString path = ShadowFilePath();
        if (path.isEmpty() || !FileHasContent(path))
            return QString();
        const std::optional<QByteArrayList> lines = readLines(path);
        if (!lines)
            return QString();
        const QString prefix = entryPrefix(keyPath, valueName);
        for (const QByteArray &line : *lines) {
            if (belongs(line, prefix))
                return QString::fromUtf8(line).mid(prefix.size());
        }
    } catch (...) {
    }
    return QString();
}

bool ShadowWrite(const QString &keyPath, const QString &valueName, const QString &data)
{
    try {
        // A line break would end the entry early and let the rest pose as another entry.
        if (hasLineBreak(keyPath) || hasLineBreak(valueName) || hasLineBreak(data))
            return false;
        const QString folder = shadowFolder();
        if (folder.isEmpty())
            return false;
        const QString path = folder + kShadowFile;
        // Read under the lock, so that what another program wrote meanwhile is kept.
        const ShadowLock lock(folder);
        if (!lock.held())
            return false;
        const std::optional<QByteArrayList> lines = readLines(path);
        if (!lines)
            return false;
        const QString prefix = entryPrefix(keyPath, valueName);
        const QByteArray entry = (prefix + data).toUtf8();
        QByteArrayList rewritten;
        bool placed = false;
        for (const QByteArray &line : *lines) {
            if (!belongs(line, prefix)) {
                rewritten << line;
            } else if (!placed) {
                // Only the entry that reads find counts; a stray duplicate below must not pass for stored.
                if (line == entry)
                    return true;
                rewritten << entry;
                placed = true;
            }
        }
        if (!placed)
            rewritten << entry;
        return replaceShadow(path, rewritten);
    } catch (...) {
        return false;
    }
}

bool FolderWritable(const QString &folderPath)
{
    try {
        if (folderPath.isEmpty())
            return false;
        QFile probe(folderPath + kProbeFile);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        bool ok = probe.write(QByteArray("TESTE") + kLineEnd) == 7;
        probe.close();
        ok = ok && probe.error() == QFileDevice::NoError;
        return probe.remove() && ok;
    } catch (...) {
        return false;
    }
}

bool FileHasContent(const QString &filePath)
{
    try {
        const std::optional<QByteArrayList> lines = readLines(filePath);
        return lines && !lines->isEmpty() && !lines->first().isEmpty();
    } catch (...) {
        return false;
    }
}

bool WriteRegistryValue(const QString &keyPath, const QString &valueName, const QString &data)
{
    if (malformed(keyPath))
        return false;
    auto [root, subKey] = splitPath(keyPath);
    if (ObterHandleChavePrincipal(root) == 0)
        return false;
    return registry::write(root, subKey, valueName, data, registry::KeyMode::Create);
}

} // namespace orvane
