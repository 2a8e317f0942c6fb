#pragma once

#include <QString>
#include <optional>

namespace orvane {

// Machine-wide settings: a registry-like store of string values (file named by
// ORVANE_REGISTRY) mirrored by the shadow file "RegShadow.db" in the common
// application-data folder, which is read first and takes writes when writable.

std::optional<QString> ObterValorString(const QString &keyPath, const QString &valueName,
                                        const std::optional<QString> &defaultValue, bool noShadow = false);
bool DefinirValorString(const QString &keyPath, const QString &valueName, const QString &data,
                        bool noShadow = false);

// Registry side only: null when the key or value cannot be read; "" for a path without a valid root.
std::optional<QString> ValorString(const QString &keyPath, const QString &valueName);
// Splits keyPath into root handle and sub-key (keyPath becomes the sub-key). 0 = malformed/unknown.
quint32 FormatarChave(QString &keyPath);
quint32 ObterHandleChavePrincipal(const QString &rootName);

QString SpecialFolder(int folderId);

bool ShadowAvailable();
QString ShadowRead(const QString &keyPath, const QString &valueName);
bool ShadowWrite(const QString &keyPath, const QString &valueName, const QString &data);
bool FolderWritable(const QString &folderPath);
bool FileHasContent(const QString &filePath);

// "<common application data>/Nextrel Software/RegShadow.db"; "" when that folder is unknown.
QString ShadowFilePath();

// Registry side for the admin tool: stores a value, making its key when missing.
// False for a malformed or unknown path. Shows no message.
bool WriteRegistryValue(const QString &keyPath, const QString &valueName, const QString &data);

// Key paths used across the program.
inline const QString kKeyOrvane = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Orvane");
inline const QString kKeyRdis = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\RDIS");
inline const QString kKeyFaultline = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\Shared\\Faultline");
inline const QString kKeyVantora = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantora\\");

constexpr int kFolderCommonAppData = 0x23;
constexpr int kFolderDesktop = 0x10;
constexpr int kFolderProgramFiles = 0x26;

} // namespace orvane
