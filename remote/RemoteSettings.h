#pragma once

#include <QString>

namespace orvane {

// Machine-wide settings of remote assistance, under the program's key. Each has the
// value the program always used as its default, so an unconfigured machine behaves as before.
struct RemoteSettings {
    QString supportAccount;  // the support company's own account on customers' computers
    QString supportPassword; // stored enciphered
    QString adminWebSite;    // quoted in the "check the settings at ..." messages
    QString remoteControlClient;
    quint16 agentPort = 2009;

    static RemoteSettings load();
};

inline constexpr const char *kSupportAccountValue = "SupportAccount";
inline constexpr const char *kSupportPasswordValue = "SupportPassword";
inline constexpr const char *kAdminWebSiteValue = "AdminWebSite";
inline constexpr const char *kRemoteControlClientValue = "RemoteControlClient";
inline constexpr const char *kAgentPortValue = "AgentPort";

// The settings' defaults.
QString defaultSupportAccount();
QString defaultSupportPassword();
QString defaultAdminWebSite();
QString defaultRemoteControlClient();
constexpr quint16 kDefaultAgentPort = 2009;

} // namespace orvane
