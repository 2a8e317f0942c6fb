/*
 * Reads the remote-assistance settings from the program's configuration key and puts a built-in
 * default in place of any unset one. An empty stored value counts as unset, so it falls back too.
 * Only the support password is stored enciphered, and it is deciphered on load.
 */
#include "remote/RemoteSettings.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/config/TextCipher.h"

#include <QDir>

namespace orvane {

namespace {

// An empty value counts as unset: none of these makes sense empty.
std::optional<QString> setting(const char *name)
{
    // Passing std::nullopt as the fallback keeps an absent value absent, so each caller picks its
    // own default.
    std::optional<QString> value = ObterValorString(kKeyOrvane, QString::fromLatin1(name), std::nullopt);
    if (value && value->isEmpty())
        value.reset();
    return value;
}

} // namespace

QString defaultSupportAccount()
{
    return QStringLiteral("vantora");
}

QString defaultSupportPassword()
{
    return QStringLiteral("MORADASlevante846");
}

QString defaultAdminWebSite()
{
    return QStringLiteral("https://admin.vantora.pt");
}

QString defaultRemoteControlClient()
{
    return QDir(SpecialFolder(kFolderProgramFiles))
        .filePath(QStringLiteral("DameWare Development/DameWare Mini Remote Control/dwrcc.exe"));
}

RemoteSettings RemoteSettings::load()
{
    RemoteSettings s;
    s.supportAccount = setting(kSupportAccountValue).value_or(defaultSupportAccount());
    const std::optional<QString> stored = setting(kSupportPasswordValue);
    // A stored password that fails to decipher becomes empty rather than the default; only an
    // absent or empty setting gets the default.
    s.supportPassword = stored ? DecipherText(*stored).value_or(QString()) : defaultSupportPassword();
    s.adminWebSite = setting(kAdminWebSiteValue).value_or(defaultAdminWebSite());
    s.remoteControlClient = setting(kRemoteControlClientValue).value_or(defaultRemoteControlClient());
    bool ok = false;
    // The text is trimmed and must parse to a number from 1 to 65535: " 8080 " gives 8080, while
    // "0", "65536" or "abc" all give kDefaultAgentPort.
    const uint port = setting(kAgentPortValue).value_or(QString()).trimmed().toUInt(&ok);
    s.agentPort = ok && port > 0 && port <= 65535 ? quint16(port) : kDefaultAgentPort;
    return s;
}

} // namespace orvane
