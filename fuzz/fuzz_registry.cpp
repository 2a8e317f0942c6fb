// The machine-wide settings file, hand-written by an administrator: reading never crashes,
// and a write either leaves the file byte for byte as it was or stores the value where a read
// finds it and keeps every other value.
#include "foundation/config/ConfigStore.h"
#include "foundation/platform/RegistryStore.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <QMap>
#include <QSettings>

using namespace orvane;

namespace {

QMap<QString, QVariant> everything(const QString &path)
{
    const QSettings s(path, QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString &key : s.allKeys())
        values.insert(key.toLower(), s.value(key));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file's bytes, a NUL, then "sub-key=value name=data" for the write.
    const auto [file, request] = fuzz::cut(fuzz::bytes(data, size));
    const auto [subKey, rest] = fuzz::cut(request, '=');
    const auto [name, value] = fuzz::cut(rest, '=');

    // A new name each time: QSettings keeps what it read of a file by its name and time.
    static int serial = 0;
    const QString path = fuzz::scratchFolder() + QStringLiteral("/registry-%1.ini").arg(++serial);
    qputenv("ORVANE_REGISTRY", QFile::encodeName(path));
    {
        QFile f(path);
        fuzz::require(f.open(QIODevice::WriteOnly), "the settings file is written");
        f.write(file);
    }
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\") + QString::fromUtf8(subKey);
    const QString valueName = QString::fromUtf8(name);
    const QString text = QString::fromUtf8(value);
    ValorString(key, valueName);
    const QMap<QString, QVariant> before = everything(path);

    if (!WriteRegistryValue(key, valueName, text)) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        fuzz::require(f.readAll() == file, "a refused write leaves the file as it was");
    } else {
        // A read drops leading spaces, and data too long for its buffer reads as absent.
        qsizetype start = 0;
        while (start < text.size() && text.at(start) == u' ')
            ++start;
        const std::optional<QString> expected =
            text.toUtf8().size() + 1 > 3500 ? std::nullopt : std::optional<QString>(text.mid(start));
        fuzz::require(ValorString(key, valueName) == expected, "the value written is the one read",
                      key + QLatin1Char(':') + valueName + QLatin1Char('=') + text);
        QMap<QString, QVariant> after = everything(path);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (after.contains(it.key()) && after.value(it.key()) == it.value())
                continue;
            // Only the value written may differ.
            QString written =
                QStringLiteral("HKEY_LOCAL_MACHINE/") + QString::fromUtf8(subKey) + u'/' + valueName;
            written.replace(u'\\', u'/');
            fuzz::require(it.key() == written.toLower(), "every other value stays", it.key());
        }
    }
    QFile::remove(path);
    return 0;
}
