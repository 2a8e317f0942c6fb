/*
 * Gathers every stored setting as a where/data pair, first from the INI registry file and then
 * from the shadow file. Files that do not exist add nothing. Each file that exists but cannot be
 * read or parsed adds a line to problems. unreadableSecrets then tries to decipher each value
 * enciphered with the machine key.
 */
#include "foundation/health/StoredSettings.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"
#include "foundation/platform/RegistryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace orvane {

namespace {

void readRegistry(QList<StoredSettings::Value> &values, QStringList &problems)
{
    const QString path = registry::filePath();
    if (!QFileInfo::exists(path))
        return;
    QFile probe(path);
    // Opening the file first gives the system's reason, through errorString, when the file cannot
    // be read.
    if (!probe.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("the settings file %1 cannot be read: %2").arg(path, probe.errorString());
        return;
    }
    probe.close();
    const QSettings settings(path, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    // status is checked after allKeys has read the file.
    if (settings.status() != QSettings::NoError) {
        problems << QStringLiteral("the settings file %1 cannot be read: it is not in the expected form")
                        .arg(path);
        return;
    }
    for (const QString &key : keys) {
        // The key "Database/Sub/Provider" gives where "Database\Sub:Provider"; a key with no slash
        // gives an empty group, as in ":Provider".
        const QString group =
            key.section(QLatin1Char('/'), 0, -2).replace(QLatin1Char('/'), QLatin1Char('\\'));
        values.append(
            {group + QLatin1Char(':') + key.section(QLatin1Char('/'), -1), settings.value(key).toString()});
    }
}

void readShadow(QList<StoredSettings::Value> &values, QStringList &problems)
{
    const QString path = ShadowFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("the settings file %1 cannot be read: %2").arg(path, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // NUL bytes are reported, but the lines are still read.
    if (bytes.contains('\0'))
        problems << QStringLiteral("the settings file %1 is damaged (it holds NUL bytes)").arg(path);
    for (const QByteArray &raw : bytes.split('\n')) {
        // Lines split on "\n" and every "\r" is removed, so CRLF files read like LF ones.
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" are skipped. The name is everything before the first "=", so "a=b=c"
        // gives where "a" and data "b=c".
        if (eq < 0)
            continue;
        values.append({line.left(eq), line.mid(eq + 1)});
    }
}

} // namespace

StoredSettings StoredSettings::read()
{
    StoredSettings s;
    // Registry values come before shadow values, and a name present in both files appears twice.
    readRegistry(s.m_values, s.m_problems);
    readShadow(s.m_values, s.m_problems);
    return s;
}

QStringList StoredSettings::unreadableSecrets() const
{
    QStringList unreadable;
    for (const Value &v : m_values) {
        // Only the machine key's values: each user's own key is that user's business.
        if (!IsEnciphered(v.data, CipherKey::Machine))
            continue;
        // A value the machine key marks as its own but that does not decipher is listed by its
        // where.
        if (!DecipherText(v.data))
            unreadable << v.where;
    }
    return unreadable;
}

} // namespace orvane
