#include "foundation/platform/RegistryStore.h"

#include <QSettings>
#include <QStringList>

namespace orvane::registry {

namespace {

// The group QSettings uses for a key ("HKEY_LOCAL_MACHINE/SOFTWARE/Vantora"); null when a
// part of the path cannot be addressed in the file.
std::optional<QString> groupOf(const QString &rootName, const QString &subKey)
{
    if (rootName.isEmpty() || rootName.contains(QLatin1Char('/')) || rootName.contains(QLatin1Char('\\')))
        return std::nullopt;
    QString group = rootName;
    if (subKey.isEmpty())
        return group;
    for (const QString &part : subKey.split(QLatin1Char('\\'))) {
        if (part.isEmpty() || part.contains(QLatin1Char('/')))
            return std::nullopt;
        group += QLatin1Char('/') + part;
    }
    return group;
}

bool usableValueName(const QString &valueName)
{
    return !valueName.isEmpty() && !valueName.contains(QLatin1Char('/')) &&
           !valueName.contains(QLatin1Char('\\'));
}

// The key as the file spells it.
QString findKey(const QStringList &keys, const QString &wanted)
{
    for (const QString &key : keys) {
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            return key;
    }
    return QString();
}

// The group as the file spells it; empty when no value lies in it or below it.
QString findGroup(const QStringList &keys, const QString &group)
{
    const QString prefix = group + QLatin1Char('/');
    for (const QString &key : keys) {
        if (key.startsWith(prefix, Qt::CaseInsensitive))
            return key.left(group.size());
    }
    return QString();
}

QString textOf(const QVariant &value)
{
    // An unquoted comma makes QSettings read a list; the data was one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

QString filePath()
{
    const QString path = qEnvironmentVariable("ORVANE_REGISTRY");
    return path.isEmpty() ? QStringLiteral("/etc/vantora/registry.ini") : path;
}

std::optional<QString> read(const QString &rootName, const QString &subKey, const QString &valueName)
{
    const std::optional<QString> group = groupOf(rootName, subKey);
    if (!group || !usableValueName(valueName))
        return std::nullopt;
    const QSettings settings(filePath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    const QString key = findKey(settings.allKeys(), *group + QLatin1Char('/') + valueName);
    if (key.isEmpty())
        return std::nullopt;
    return textOf(settings.value(key));
}

bool write(const QString &rootName, const QString &subKey, const QString &valueName, const QString &data,
           KeyMode mode)
{
    const std::optional<QString> group = groupOf(rootName, subKey);
    if (!group || !usableValueName(valueName))
        return false;
    QSettings settings(filePath(), QSettings::IniFormat);
    // QSettings rewrites the whole file from what it understood: a line it could not read
    // would be lost, so a file that did not parse cleanly is left exactly as it is. The
    // file is only read on first use, so the status means something after allKeys().
    const QStringList keys = settings.allKeys();
    if (settings.status() != QSettings::NoError)
        return false;
    // A key that QSettings reads but writes back in another form ("[A/\\B]" reads as "A//B",
    // and is written as "A/B") would take the place of, or be taken by, another value.
    for (const QString &key : keys) {
        if (key.contains(QLatin1String("//")) || key.startsWith(QLatin1Char('/')) ||
            key.endsWith(QLatin1Char('/')))
            return false;
    }
    QString key = findKey(keys, *group + QLatin1Char('/') + valueName);
    if (key.isEmpty()) {
        QString spelled = findGroup(keys, *group);
        if (spelled.isEmpty()) {
            if (!subKey.isEmpty() && mode == KeyMode::Existing)
                return false;
            spelled = *group;
        }
        key = spelled + QLatin1Char('/') + valueName;
    }
    settings.setValue(key, data);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace orvane::registry
